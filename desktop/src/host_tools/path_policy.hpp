#pragma once
// Every path a host tool touches passes through here first: the text becomes an absolute path
// on this machine, resolved through the file system (links are judged by where they lead, also
// when the place they lead to does not exist yet), confined to the profile folder, and kept away
// from credential and key material and from this program's own data.

#include <expected>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace tovrel::host_tools {

// What a path is judged against: the accessible roots, read from the environment when the policy
// is built, and this program's own data folder, which the caller names.
struct PathPolicy {
  std::vector<std::filesystem::path> roots;
  // The roots with their links resolved, since resolved paths are judged against them: a home
  // folder reached through a link (/home -> /var/home) must still hold its own files.
  std::vector<std::filesystem::path> physical_roots;
  std::filesystem::path app_data;  // empty when unknown

  // `app_data` is blocked wherever it is, also when reached through a link; empty when unknown.
  static PathPolicy current(const std::filesystem::path& app_data);
  // The path text as the caller received it -> the resolved absolute path, or the error text.
  std::expected<std::filesystem::path, std::string> resolve(std::string_view text) const;
  // Judges a path that is already resolved (no links, no "." or ".."): the area, the blocked
  // fragments and names, and this program's own data. Also judges the real place of an object
  // opened by a resolved path, so that a link swapped in after the resolution cannot lead outside.
  std::expected<void, std::string> check(const std::filesystem::path& resolved) const;
};

// A path as text for answers and messages; bytes that are not UTF-8 become U+FFFD.
std::string path_text(const std::filesystem::path& path);

}  // namespace tovrel::host_tools
