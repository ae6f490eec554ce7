#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "support/temp_dir.hpp"

namespace tovrel::test {

// A temporary profile folder: HOME points at it and the application-data folder lies inside
// it (under .config), as on a default desktop; a second temporary folder stands outside it.
class HostHome {
 public:
  HostHome();
  ~HostHome();
  HostHome(const HostHome&) = delete;
  HostHome& operator=(const HostHome&) = delete;

  const std::filesystem::path& path() const { return home_.path(); }
  const std::filesystem::path& outside() const { return outside_.path(); }
  std::filesystem::path operator/(const std::string& name) const { return home_ / name; }
  std::filesystem::path write(const std::string& relative, const std::string& bytes) const {
    return home_.write(relative, bytes);
  }
  // This program's own data folder on such a desktop, the one the host tools are kept out of.
  std::filesystem::path app_data() const { return home_ / ".config" / "dev.tovrel.desktop"; }
  // Replaces "{home}" and "{outside}" in a text by the two folders.
  std::string expand(std::string text) const;

  // Folders beside the profile folder whose names begin with its name ("{home}-x", "{home}2"),
  // each holding "a.txt" and "sub/b.txt", removed with the object. Their paths begin with the
  // profile folder's path as text, yet they lie outside it.
  static constexpr const char* kPrefixSiblings[] = {"-x", "2"};
  void make_prefix_siblings();

 private:
  TempDir home_, outside_;
  std::vector<std::filesystem::path> siblings_;
  ScopedEnv home_env_, config_env_;
};

}  // namespace tovrel::test
