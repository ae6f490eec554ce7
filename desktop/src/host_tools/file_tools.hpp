#pragma once
// host_read_file and host_write_file: one file inside the profile folder, read in part or
// written whole.

#include <nlohmann/json.hpp>

#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>
#include <string>

namespace tovrel::host_tools {

inline constexpr uint64_t kDefaultReadLimit = 1000000;
inline constexpr uint64_t kMaxReadLimit = 8000000;

struct ReadFileInput {
  std::string path;
  std::optional<uint64_t> offset;
  std::optional<uint64_t> limit;
};

struct ReadFileOutput {
  std::string path;
  std::string content;
  std::string encoding;  // "utf8" or "base64"
  std::string mime_type;
  uint64_t size_bytes = 0;
  bool truncated = false;
};

struct WriteFileInput {
  std::string path;
  std::string content;
  std::optional<std::string> encoding;
};

struct WriteFileOutput {
  std::string path;
  uint64_t bytes_written = 0;
};

std::expected<ReadFileInput, std::string> decode_read_file_input(const nlohmann::json& input);
std::expected<WriteFileInput, std::string> decode_write_file_input(const nlohmann::json& input);

// `app_data` is this program's own data folder, which no tool may touch (see PathPolicy).
std::expected<ReadFileOutput, std::string> host_read_file(const ReadFileInput& input,
                                                          const std::filesystem::path& app_data);
std::expected<WriteFileOutput, std::string> host_write_file(const WriteFileInput& input,
                                                            const std::filesystem::path& app_data);

nlohmann::ordered_json to_json(const ReadFileOutput& output);
nlohmann::ordered_json to_json(const WriteFileOutput& output);

// The type named by the extension of a file name ("notes.MD" -> "text/markdown").
std::string mime_type_for(std::string_view file_name);

// Canonical padded Base64 in one line; the error is the reason alone ("Invalid padding").
std::expected<std::string, std::string> decode_base64(std::string_view text);
std::string encode_base64(std::string_view bytes);

}  // namespace tovrel::host_tools
