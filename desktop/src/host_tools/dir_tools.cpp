/*
 * Lists one folder, or searches a folder tree by file name, for the host tools. JSON input becomes
 * a typed record, the path policy resolves its path, and the real path of each opened folder is
 * checked again before its entries are read. The search walks the tree with its own stack under a
 * limit on entries read. Results are sorted before they are cut and turned into JSON.
 */
#include "host_tools/dir_tools.hpp"

#include <algorithm>

#include "base/utf8.hpp"
#include "host_tools/input_decoding.hpp"
#include "host_tools/path_policy.hpp"
#include "platform/files.hpp"
#include "platform/system_error.hpp"
#include "platform/unicode.hpp"

namespace tovrel::host_tools {
namespace {

namespace fs = std::filesystem;
using platform::EntryKind;

// The decoders pick values by their position in these tables, so reordering rows means changing
// the indexes there too. They dereference the fields marked true without a test and keep the
// others optional.
constexpr FieldSpec kListDirFields[] = {
    {"path", FieldType::text, true},
    {"include_hidden", FieldType::boolean, false},
};

constexpr FieldSpec kSearchFilesFields[] = {
    {"path", FieldType::text, true},
    {"pattern", FieldType::text, true},
    {"max_results", FieldType::usize, false},
};

constexpr std::string_view kSkippedFolders[] = {"target", "__pycache__", "node_modules"};

// Only the search uses this, and only for folders found on the way: a search that starts inside
// "node_modules" still runs, and files whose names begin with a dot can still match.
bool is_skipped_folder(std::string_view name) {
  return name.starts_with('.') ||
         std::find(std::begin(kSkippedFolders), std::end(kSkippedFolders), name) != std::end(kSkippedFolders);
}

// A time before 1970 is negative and would turn into a huge number when cast to unsigned, so it
// becomes 0. The path is built from the name as listed, not from its lossy UTF-8 form.
DirEntry make_entry(const fs::path& folder, std::string_view name, const platform::FileFacts& facts) {
  const bool is_dir = facts.kind == EntryKind::directory;
  return DirEntry{.name = utf8_lossy(name),
                  .path = path_text(folder / name),
                  .is_dir = is_dir,
                  .size_bytes = is_dir ? 0 : facts.size,
                  .modified_unix = facts.modified_unix < 0 ? 0 : static_cast<uint64_t>(facts.modified_unix)};
}

// Pattern and name both pass through here, which makes matching ignore case. Working in code
// points lets "?" stand for a whole character such as "é", which takes two bytes in UTF-8. Plain
// ASCII text skips the Unicode conversion.
void append_lower_code_points(std::string_view text, std::u32string& out) {
  out.clear();
  const bool ascii = std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
  if (ascii) {
    for (const char c : text) out.push_back(static_cast<char32_t>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c));
    return;
  }
  out = platform::code_points(platform::to_lower_full(text));
}

}  // namespace

NamePattern::NamePattern(std::string_view pattern) { append_lower_code_points(pattern, pattern_); }

// Rewrites the buffer name_ although it is const, so one NamePattern must not be used by two
// threads at once.
bool NamePattern::matches(std::string_view name) const {
  append_lower_code_points(name, name_);
  // Greedy, with one remembered star to fall back to.
  size_t p = 0, n = 0;
  size_t star = std::u32string::npos, star_name = 0;
  while (n < name_.size()) {
    if (p < pattern_.size() && (pattern_[p] == U'?' || pattern_[p] == name_[n])) {
      ++p;
      ++n;
    } else if (p < pattern_.size() && pattern_[p] == U'*') {
      star = p++;
      star_name = n;
    } else if (star != std::u32string::npos) {
      // Lets the last star swallow one more character and tries again behind it. For "*.txt" and
      // "a.txt.txt" the pattern is used up at index 5 with text left over; the star then grows
      // until the second ".txt" matches to the end.
      p = star + 1;
      n = ++star_name;
    } else {
      return false;
    }
  }
  while (p < pattern_.size() && pattern_[p] == U'*') ++p;
  // The name is used up, so only stars may have been left in the pattern: "ab*" matches "ab",
  // "ab?" does not.
  return p == pattern_.size();
}

std::expected<ListDirInput, std::string> decode_list_dir_input(const nlohmann::json& input) {
  auto values = decode_record(input, "ListDirInput", kListDirFields);
  if (!values) return std::unexpected(values.error());
  return ListDirInput{.path = *field<std::string>((*values)[0]), .include_hidden = field<bool>((*values)[1])};
}

std::expected<SearchFilesInput, std::string> decode_search_files_input(const nlohmann::json& input) {
  auto values = decode_record(input, "SearchFilesInput", kSearchFilesFields);
  if (!values) return std::unexpected(values.error());
  return SearchFilesInput{.path = *field<std::string>((*values)[0]),
                          .pattern = *field<std::string>((*values)[1]),
                          .max_results = field<uint64_t>((*values)[2])};
}

std::expected<ListDirOutput, std::string> host_list_dir(const ListDirInput& input, const fs::path& app_data) {
  const auto policy = PathPolicy::current(app_data);
  const auto resolved = policy.resolve(input.path);
  if (!resolved) return std::unexpected(resolved.error());

  auto listing = platform::DirectoryListing::open(*resolved);
  if (!listing) return std::unexpected("cannot list directory: " + platform::system_error_text(listing.error()));
  const auto real = listing->real_path();
  if (!real) return std::unexpected("cannot list directory: " + platform::system_error_text(real.error()));
  // What a path leads to can change between resolving and opening, so the verdict is taken on the
  // folder really opened, and the entries are read through that same listing.
  if (auto verdict = policy.check(*real); !verdict) return std::unexpected(verdict.error());

  const bool include_hidden = input.include_hidden.value_or(false);
  ListDirOutput output{.path = path_text(*resolved), .entries = {}};
  while (const auto entry = listing->next()) {
    if (!include_hidden && entry->name.starts_with('.')) continue;
    const auto facts = listing->facts(entry->name);
    if (!facts) continue;  // gone since the listing named it
    output.entries.push_back(make_entry(*resolved, entry->name, *facts));
  }
  // Folders come first, then names in byte order, which puts "Z" before "a".
  std::stable_sort(output.entries.begin(), output.entries.end(), [](const DirEntry& a, const DirEntry& b) {
    if (a.is_dir != b.is_dir) return a.is_dir;
    return a.name < b.name;
  });
  return output;
}

std::expected<SearchFilesOutput, std::string> host_search_files(const SearchFilesInput& input,
                                                                const fs::path& app_data) {
  return search_files(input, app_data, kSearchEntryCap);
}

std::expected<SearchFilesOutput, std::string> search_files(const SearchFilesInput& input, const fs::path& app_data,
                                                           size_t entry_cap) {
  const PathPolicy policy = PathPolicy::current(app_data);
  const auto resolved = policy.resolve(input.path);
  if (!resolved) return std::unexpected(resolved.error());
  // A request for 0 results becomes 1, and one above the maximum is lowered to it.
  const uint64_t answer_cap = std::clamp<uint64_t>(input.max_results.value_or(kDefaultMaxResults), 1, kMaxResults);
  // Trimming serves only this test; the pattern itself keeps its spaces when it is matched.
  if (platform::trim_white_space(input.pattern).empty()) return std::unexpected("pattern is required");

  const NamePattern pattern(input.pattern);
  SearchFilesOutput output;
  // The folder pushed last is opened first. An explicit stack keeps a deep tree from using up the
  // call stack.
  std::vector<fs::path> stack{*resolved};
  size_t listed = 0;
  while (!stack.empty() && !output.truncated) {
    const fs::path folder = std::move(stack.back());
    stack.pop_back();
    auto listing = platform::DirectoryListing::open(folder);
    // A folder that cannot be opened, even the starting one, adds no matches and raises no error.
    if (!listing) continue;
    // Each folder was judged before it was pushed; this judges what was really opened.
    const auto real = listing->real_path();
    if (!real || !policy.check(*real)) continue;

    while (const auto entry = listing->next()) {
      // Counts every entry read in all folders, matching or not. With a cap of 3 the fourth entry
      // sets truncated unexamined, which also ends the outer loop; exactly 3 entries leave it
      // false.
      if (++listed > entry_cap) {
        output.truncated = true;
        break;
      }
      std::optional<EntryKind> kind = entry->kind;
      std::optional<platform::FileFacts> facts;
      // The listing may not know an entry's kind. Facts fetched to learn it are kept, so a match
      // is not examined twice.
      if (!kind) {
        const auto examined = listing->facts(entry->name);
        if (!examined) continue;
        facts = *examined;
        kind = examined->kind;
      }
      if (*kind == EntryKind::directory) {
        if (is_skipped_folder(entry->name)) continue;
        // A real folder (not a link) resolves to the real path of its parent joined with its name.
        if (!policy.check(*real / entry->name)) continue;
        stack.push_back(folder / entry->name);
        continue;
      }
      // The name is tested before facts are fetched, so entries that do not match cost no further
      // lookup here.
      if (!pattern.matches(entry->name)) continue;
      if (!facts) {
        const auto examined = listing->facts(entry->name);
        if (!examined) continue;
        facts = *examined;
      }
      DirEntry match = make_entry(folder, entry->name, *facts);
      match.is_dir = false;
      output.matches.push_back(std::move(match));
    }
  }

  // Newest first; equal times keep the order of the walk. Sorting must come before the cut, so
  // that of 5 matches with max_results 2 the two newest remain and truncated is set.
  std::stable_sort(output.matches.begin(), output.matches.end(),
                   [](const DirEntry& a, const DirEntry& b) { return a.modified_unix > b.modified_unix; });
  if (output.matches.size() > answer_cap) {
    output.matches.resize(answer_cap);
    output.truncated = true;
  }
  return output;
}

// ordered_json keeps the keys in the order written here, where nlohmann::json would sort them.
nlohmann::ordered_json to_json(const DirEntry& entry) {
  return {{"name", entry.name},
          {"path", entry.path},
          {"is_dir", entry.is_dir},
          {"size_bytes", entry.size_bytes},
          {"modified_unix", entry.modified_unix}};
}

nlohmann::ordered_json to_json(const ListDirOutput& output) {
  nlohmann::ordered_json entries = nlohmann::ordered_json::array();
  for (const auto& entry : output.entries) entries.push_back(to_json(entry));
  return {{"path", output.path}, {"entries", std::move(entries)}};
}

// A true "truncated" can come from the cap on entries read or from the cap on results; the answer
// does not say which.
nlohmann::ordered_json to_json(const SearchFilesOutput& output) {
  nlohmann::ordered_json matches = nlohmann::ordered_json::array();
  for (const auto& match : output.matches) matches.push_back(to_json(match));
  return {{"matches", std::move(matches)}, {"truncated", output.truncated}};
}

}  // namespace tovrel::host_tools
