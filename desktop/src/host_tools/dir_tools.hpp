#pragma once
// host_list_dir and host_search_files: one folder listed, or a folder tree searched for file
// names matching a wildcard pattern.

#include <nlohmann/json.hpp>

#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tovrel::host_tools {

inline constexpr uint64_t kDefaultMaxResults = 100;
inline constexpr uint64_t kMaxResults = 1000;
inline constexpr size_t kSearchEntryCap = 200000;

struct DirEntry {
  std::string name;
  std::string path;
  bool is_dir = false;  // false for links, also links to folders
  uint64_t size_bytes = 0;
  uint64_t modified_unix = 0;
};

struct ListDirInput {
  std::string path;
  std::optional<bool> include_hidden;
};

struct ListDirOutput {
  std::string path;
  std::vector<DirEntry> entries;
};

struct SearchFilesInput {
  std::string path;
  std::string pattern;
  std::optional<uint64_t> max_results;
};

struct SearchFilesOutput {
  std::vector<DirEntry> matches;
  bool truncated = false;
};

std::expected<ListDirInput, std::string> decode_list_dir_input(const nlohmann::json& input);
std::expected<SearchFilesInput, std::string> decode_search_files_input(const nlohmann::json& input);

// `app_data` is this program's own data folder, which no tool may touch (see PathPolicy).
std::expected<ListDirOutput, std::string> host_list_dir(const ListDirInput& input,
                                                        const std::filesystem::path& app_data);
std::expected<SearchFilesOutput, std::string> host_search_files(const SearchFilesInput& input,
                                                                const std::filesystem::path& app_data);
// The same with another bound on the entries listed in one search.
std::expected<SearchFilesOutput, std::string> search_files(const SearchFilesInput& input,
                                                           const std::filesystem::path& app_data, size_t entry_cap);

nlohmann::ordered_json to_json(const DirEntry& entry);
nlohmann::ordered_json to_json(const ListDirOutput& output);
nlohmann::ordered_json to_json(const SearchFilesOutput& output);

// Whole-name wildcard match without regard to case: "*" any run, "?" one character.
class NamePattern {
 public:
  explicit NamePattern(std::string_view pattern);
  bool matches(std::string_view name) const;

 private:
  std::u32string pattern_;
  mutable std::u32string name_;  // reused between calls
};

}  // namespace tovrel::host_tools
