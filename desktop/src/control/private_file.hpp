#pragma once
// Files that hold secrets (the control token, the user's session token): the folder is created
// with mode 0700, the file with 0600, and the content replaced atomically.

#include <expected>
#include <filesystem>
#include <string>
#include <string_view>

namespace tovrel::control {

// Creates missing folders (0700), writes a temporary file (0600) beside the target, syncs it and
// renames it over the target. The error is the system's message with " (os error N)".
std::expected<void, std::string> write_private_file(const std::filesystem::path& path, std::string_view bytes);

}  // namespace tovrel::control
