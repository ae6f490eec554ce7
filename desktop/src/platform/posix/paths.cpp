/*
 * Takes the folders from the environment and the executable from /proc, answering nothing when a
 * source is unusable.
 */
#include "platform/paths.hpp"

#include <pwd.h>
#include <stdlib.h>
#include <unistd.h>

namespace tovrel::platform {
namespace {

// A relative value counts as unset, so the result does not depend on the working folder.
std::optional<std::filesystem::path> absolute_env(const char* name) {
  const char* value = getenv(name);
  if (value == nullptr || value[0] != '/') return std::nullopt;
  return std::filesystem::path(value);
}

}  // namespace

std::optional<std::filesystem::path> roaming_app_data_dir() {
  if (auto config = absolute_env("XDG_CONFIG_HOME")) return config;
  if (auto home = absolute_env("HOME")) return *home / ".config";
  return std::nullopt;
}

std::optional<std::filesystem::path> profile_dir() {
  const char* value = getenv("HOME");
  if (value == nullptr || value[0] == '\0') return std::nullopt;
  return std::filesystem::path(value);
}

// Once the running file is removed or replaced, the link's text ends in " (deleted)", so ask
// before an update.
std::optional<std::filesystem::path> current_executable() {
  std::error_code error;
  auto path = std::filesystem::read_symlink("/proc/self/exe", error);
  if (error) return std::nullopt;
  return path;
}

}  // namespace tovrel::platform
