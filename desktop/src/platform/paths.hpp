#pragma once
// Well-known folders, by role. On Linux the roaming application-data folder is
// $XDG_CONFIG_HOME (when absolute) or ~/.config, and the profile folder is $HOME.

#include <filesystem>
#include <optional>

namespace tovrel::platform {

std::optional<std::filesystem::path> roaming_app_data_dir();
std::optional<std::filesystem::path> profile_dir();
// The running program's own executable.
std::optional<std::filesystem::path> current_executable();

}  // namespace tovrel::platform
