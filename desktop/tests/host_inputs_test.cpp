/*
 * Feeds JSON texts to the input decoders of the host tools and compares what they read or the
 * exact words of their refusal. Small wrappers turn each decoder's answer into one line, so one
 * table can hold cases for all five tools, and the single test parses each input and calls the
 * wrapper named in its row. The decoders only interpret the JSON here; no file is touched and no
 * command is run.
 */
#include <gtest/gtest.h>

#include "host_tools/host_tools.hpp"

namespace tovrel::host_tools {
namespace {

using nlohmann::json;

// Each decoder's answer in one line: the refusal after "!", or the fields it read.
std::string read_file(const json& input) {
  // Fields are joined by "|", with "-" for an optional one that was not given. A given 0 therefore
  // reads differently from a missing number.
  const auto decoded = decode_read_file_input(input);
  if (!decoded) return "!" + decoded.error();
  return decoded->path + "|" + (decoded->offset ? std::to_string(*decoded->offset) : "-") + "|" +
         (decoded->limit ? std::to_string(*decoded->limit) : "-");
}

// In the line "p||base64" the empty middle part is content that was given as an empty string,
// which is allowed; leaving the key out is refused.
std::string write_file(const json& input) {
  const auto decoded = decode_write_file_input(input);
  return decoded ? decoded->path + "|" + decoded->content + "|" + decoded->encoding.value_or("-")
                 : "!" + decoded.error();
}

std::string list_dir(const json& input) {
  const auto decoded = decode_list_dir_input(input);
  if (!decoded) return "!" + decoded.error();
  // Tells three states apart, since the flag may be true, false or not given; null counts as not
  // given.
  return decoded->path + "|" + (decoded->include_hidden ? (*decoded->include_hidden ? "true" : "false") : "-");
}

std::string search_files(const json& input) {
  const auto decoded = decode_search_files_input(input);
  if (!decoded) return "!" + decoded.error();
  return decoded->path + "|" + decoded->pattern + "|" +
         (decoded->max_results ? std::to_string(*decoded->max_results) : "-");
}

// The working folder and the time-out stay unset when missing, so no default is filled in at this
// stage.
std::string exec(const json& input) {
  const auto decoded = decode_exec_input(input);
  if (!decoded) return "!" + decoded.error();
  return decoded->command + "|" + decoded->workdir.value_or("-") + "|" +
         (decoded->timeout ? std::to_string(*decoded->timeout) : "-");
}

// One row: the wrapper to call, the JSON text to parse and the line it must return. A plain
// function pointer is enough because the wrappers keep no state.
struct Case {
  const char* name;
  std::string (*decode)(const json&);
  const char* input;
  std::string expected;
};

TEST(HostInputs, ObjectsByKeyArraysByPositionRefusalsInTheReadersWords) {
  // An object is read by key with exact case, and unknown keys are ignored. An array is read by
  // position: optional values at its end may be missing, so ["x", 1] is enough for a read, but
  // ["p"] is too short for a write because content is required. The length refusals give the full
  // number of fields, even where fewer would do. Numbers are judged by how they are written: 1e3
  // is a floating point value and refused although it is whole, while -1 is an integer of the
  // right type with a value out of range.
  const Case cases[] = {
      {"object", read_file, R"({"path":"~/a","offset":2,"limit":3,"other":1})", "~/a|2|3"},
      {"nulls for optional keys", read_file, R"({"path":"x","offset":null,"limit":null})", "x|-|-"},
      {"largest offset", read_file, R"({"path":"x","offset":18446744073709551615})", "x|18446744073709551615|-"},
      {"keys match with case", read_file, R"({"Path":"x"})", "!missing field `path`"},
      {"array", read_file, R"(["x", 1])", "x|1|-"},
      {"array with null", read_file, R"(["x", null, 4])", "x|-|4"},
      {"empty array", read_file, "[]", "!invalid length 0, expected struct ReadFileInput with 3 elements"},
      {"long array", read_file, R"(["x",1,2,3])", "!invalid length 4, expected fewer elements in array"},
      {"string", read_file, R"("x")", "!invalid type: string \"x\", expected struct ReadFileInput"},
      {"number", read_file, "5", "!invalid type: integer `5`, expected struct ReadFileInput"},
      {"boolean", read_file, "true", "!invalid type: boolean `true`, expected struct ReadFileInput"},
      {"null path", read_file, R"({"path":null})", "!invalid type: null, expected a string"},
      {"number path", read_file, R"({"path":7})", "!invalid type: integer `7`, expected a string"},
      {"fraction", read_file, R"({"path":"x","offset":1.5})", "!invalid type: floating point `1.5`, expected u64"},
      {"exponent", read_file, R"({"path":"x","limit":1e3})", "!invalid type: floating point `1000.0`, expected u64"},
      {"negative", read_file, R"({"path":"x","offset":-1})", "!invalid value: integer `-1`, expected u64"},
      {"text for a number", read_file, R"({"path":"x","limit":"5"})", "!invalid type: string \"5\", expected u64"},
      {"map for a number", read_file, R"({"path":"x","limit":{}})", "!invalid type: map, expected u64"},

      {"write", write_file, R"({"path":"p","content":"","encoding":"base64"})", "p||base64"},
      {"write without content", write_file, R"({"path":"p"})", "!missing field `content`"},
      {"write short array", write_file, R"(["p"])",
       "!invalid length 1, expected struct WriteFileInput with 3 elements"},
      {"write array", write_file, R"(["p","c"])", "p|c|-"},

      {"list", list_dir, R"({"path":"~","include_hidden":true})", "~|true"},
      {"list null flag", list_dir, R"({"path":"~","include_hidden":null})", "~|-"},
      {"list number flag", list_dir, R"({"path":"~","include_hidden":1})",
       "!invalid type: integer `1`, expected a boolean"},
      {"list empty array", list_dir, "[]", "!invalid length 0, expected struct ListDirInput with 2 elements"},
      {"list long array", list_dir, R"(["~",true,1])", "!invalid length 3, expected fewer elements in array"},

      {"search", search_files, R"(["~","*.md",5])", "~|*.md|5"},
      {"search without pattern", search_files, R"({"path":"~"})", "!missing field `pattern`"},
      {"search short array", search_files, R"(["~"])",
       "!invalid length 1, expected struct SearchFilesInput with 3 elements"},
      {"search negative cap", search_files, R"({"path":"~","pattern":"*","max_results":-3})",
       "!invalid value: integer `-3`, expected usize"},
      {"search fraction cap", search_files, R"({"path":"~","pattern":"*","max_results":2.5})",
       "!invalid type: floating point `2.5`, expected usize"},

      {"exec", exec, R"({"command":"ls","workdir":"~","timeout":10})", "ls|~|10"},
      {"exec array", exec, R"(["ls"])", "ls|-|-"},
      {"exec empty array", exec, "[]", "!invalid length 0, expected struct ExecInput with 3 elements"},
      {"exec null", exec, "null", "!invalid type: null, expected struct ExecInput"},
      {"exec without command", exec, R"({"workdir":"~"})", "!missing field `command`"},
      {"exec negative time-out", exec, R"({"command":"ls","timeout":-5})",
       "!invalid value: integer `-5`, expected u64"},
      {"exec sequence for text", exec, R"({"command":["ls"]})", "!invalid type: sequence, expected a string"},
  };
  // The JSON library keeps unsigned integers in 64 bits, so 18446744073709551615, the largest such
  // value, reaches the decoder without rounding. The row's name is added to a failure, since the
  // rows share this one line.
  for (const auto& c : cases) EXPECT_EQ(c.decode(json::parse(c.input)), c.expected) << c.name;
}

}  // namespace
}  // namespace tovrel::host_tools
