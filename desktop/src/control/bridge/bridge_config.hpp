#pragma once
// The control interface's settings and the connection file that announces it to local tools.

#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>
#include <string>

#include "control/log.hpp"

namespace tovrel::control {

inline constexpr uint16_t kDefaultControlPort = 47821;

struct BridgeConfig {
  uint16_t port = kDefaultControlPort;
  std::string token;
  std::optional<std::filesystem::path> connection_path;  // absent when the data folder is unknown
};

// The content of control.connection.json.
struct ConnectionInfo {
  std::string url;  // "http://127.0.0.1:{port}"
  std::string token;
  uint32_t pid = 0;
  std::string bound_addr;  // "127.0.0.1:{port}"
};

// TOVREL_CONTROL_PORT read strictly ("+"? digits, 0 to 65535), else 47821. TOVREL_CONTROL_TOKEN
// as set, else 32 random bytes in lower-case hex. An empty token would let anyone in, so it is
// replaced by a random one too, and one line says so.
BridgeConfig load_bridge_config(std::optional<std::filesystem::path> connection_path,
                                const LogSink& log = log_to_stderr);

// Strict reading of the port setting; nothing when the text is not a port.
std::optional<uint16_t> parse_port(std::string_view text);

// 64 lower-case hexadecimal characters from a secure random source.
std::string random_token();

// Two-space indented JSON with the keys url, token, pid, bound_addr and no final line break.
std::string connection_file_text(const ConnectionInfo& info);

// Creates missing folders and replaces the file atomically; the file is readable by the user only.
std::expected<void, std::string> write_connection_file(const std::filesystem::path& path, const ConnectionInfo& info);

}  // namespace tovrel::control
