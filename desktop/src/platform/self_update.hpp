#pragma once
// Replacing the program's own executable and starting the new one once this process is gone.

#include <expected>
#include <filesystem>
#include <string>
#include <string_view>

namespace tovrel::platform {

// Writes `bytes` as an executable (mode 0755) in place of `target`: a temporary file in the same
// folder, flushed to disk, then renamed over the target, so the target is never half written.
std::expected<void, std::string> replace_executable(const std::filesystem::path& target, std::string_view bytes);

// Starts `executable` as soon as this process has exited, in a session of its own and without
// any descriptor of this process but the standard three.
std::expected<void, std::string> launch_after_exit(const std::filesystem::path& executable);

}  // namespace tovrel::platform
