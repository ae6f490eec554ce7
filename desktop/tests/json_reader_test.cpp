// The bridge's JSON reader must read every text exactly as the library's parser does: the same
// value where the text is JSON, a refusal where it is not.
#include <gtest/gtest.h>

#include <string>

#include "framework/json_reader.hpp"

namespace tovrel {
namespace {

TEST(JsonReader, ReadsAsTheLibraryDoes) {
  const std::string long_text(1 << 20, 'x');
  const std::string cases[] = {
      // values
      R"({"name":"nope","args":{"payload":"abc","n":[1,-2,3.5,1e3,-0,0.25E-2]},"bytes":false})",
      " \t\r\n[true , false,null ,{ } ,[ ]] \n",
      R"({"a":1,"a":2,"b":{"a":3}})",
      R"(["18446744073709551615","x"] )",
      "[18446744073709551615, -9223372036854775808, 18446744073709551616, 1e400, -1e-400]",
      R"("esc \" \\ \/ \b \f \n \r \t \u0000 \u00e4 \u2028 \uD83D\uDE00 \uFFFF")",
      "\"raw ä ✓ 😀 \x7f\"",
      "\xEF\xBB\xBF{\"after\":\"a byte order mark\"}",
      "{\"payload\":\"" + long_text + "\\n" + long_text + "\"}",
      "0",
      "\"\"",
      // refusals
      "",
      "   ",
      "{",
      "{\"a\" 1}",
      "{\"a\":1,}",
      "[1,]",
      "[1 2]",
      "{a:1}",
      "tru",
      "nul",
      "01",
      "1.",
      ".5",
      "-",
      "+1",
      "1e",
      "1e+",
      "[1] x",
      "\"unterminated",
      "\"ctrl \x01 char\"",
      "\"tab \t raw\"",
      "\"ctrl\x01n\"",  // a raw control character must not read as the backslash of an escape
      "\"tab\tt\"",
      R"("\x")",
      R"("\u12")",
      R"("\uDE00 lone low")",
      R"("\uD83D lone high")",
      R"("\uD83D\u0041")",
      "\"\xC3\"",
      "\"\xC0\xAF\"",
      "\"\xED\xA0\x80\"",
      "\"\xF4\x90\x80\x80\"",
      "\"ok\xC3\\n\"",
      "{\"k\xFF\":1}",
  };
  for (const auto& text : cases) {
    const auto expected = nlohmann::json::parse(text, nullptr, false);
    const auto read = framework::read_json(text);
    const std::string label = text.substr(0, 60);
    ASSERT_EQ(read.is_discarded(), expected.is_discarded()) << label;
    if (!expected.is_discarded()) {
      EXPECT_EQ(read, expected) << label;
      EXPECT_EQ(read.dump(), expected.dump()) << label;  // also the kind of each number
    }
  }
}

// Deep nesting is left to the library, whose reader keeps its own stack. The value is walked here
// without recursion: comparing or writing it recursively would overflow a sanitizer build's stack.
TEST(JsonReader, ReadsDeepNestingWithoutRecursion) {
  constexpr int kDepth = 5000;
  const std::string deep = std::string(kDepth, '[') + std::string(kDepth, ']');
  const auto read = framework::read_json(deep);
  const nlohmann::json* level = &read;
  int depth = 1;
  while (level->is_array() && level->size() == 1) {
    level = &level->front();
    ++depth;
  }
  EXPECT_EQ(depth, kDepth);
  EXPECT_TRUE(level->is_array() && level->empty());
  EXPECT_TRUE(framework::read_json(std::string(kDepth, '[') + std::string(kDepth - 1, ']')).is_discarded());
}

}  // namespace
}  // namespace tovrel
