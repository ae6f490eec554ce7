/*
 * Settles the bridge's port and token from the environment and writes the file that tells local
 * tools about them. Unusable settings never fail the load: the port falls back to the default and
 * the token to a random one. The connection file holds the token in plain text, which is why it
 * goes through write_private_file.
 */
#include "control/bridge/bridge_config.hpp"

#include <sodium.h>

#include <charconv>
#include <cstdlib>

#include "base/utf8.hpp"
#include "control/json_writer.hpp"
#include "control/private_file.hpp"

namespace tovrel::control {

std::optional<uint16_t> parse_port(std::string_view text) {
  // Drops one plus sign only; a second one fails the digit check below.
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  if (text.empty() || text.find_first_not_of("0123456789") != std::string_view::npos) return std::nullopt;
  uint16_t port = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), port);
  // Digits alone can still overflow: 65536 is reported as out of range and refused, while 0 is
  // accepted.
  if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return port;
}

std::string random_token() {
  if (sodium_init() < 0) std::abort();  // no secure random source: nothing safe to fall back to
  unsigned char bytes[32];
  randombytes_buf(bytes, sizeof bytes);
  // Two digits for each byte and one more place for the terminating zero that sodium_bin2hex
  // writes.
  char hex[sizeof bytes * 2 + 1];
  sodium_bin2hex(hex, sizeof hex, bytes, sizeof bytes);
  return hex;
}

BridgeConfig load_bridge_config(std::optional<std::filesystem::path> connection_path, const LogSink& log) {
  BridgeConfig config;
  config.connection_path = std::move(connection_path);
  if (const char* port = std::getenv("TOVREL_CONTROL_PORT"); port && is_valid_utf8(port)) {
    config.port = parse_port(port).value_or(kDefaultControlPort);
  }
  const char* token = std::getenv("TOVREL_CONTROL_TOKEN");
  if (token && *token != '\0' && is_valid_utf8(token)) {
    config.token = token;
  } else {
    config.token = random_token();
    // Only an empty token is logged; one that is unset or not valid UTF-8 is replaced without a
    // line.
    if (token && *token == '\0') log("[control bridge] TOVREL_CONTROL_TOKEN is empty; using a random token instead");
  }
  return config;
}

std::string connection_file_text(const ConnectionInfo& info) {
  // ordered_json keeps the keys in the order of insertion, where the plain json type would sort
  // them.
  nlohmann::ordered_json json;
  json["url"] = info.url;
  json["token"] = info.token;
  json["pid"] = info.pid;
  json["bound_addr"] = info.bound_addr;
  return write_indented(json);
}

std::expected<void, std::string> write_connection_file(const std::filesystem::path& path, const ConnectionInfo& info) {
  return write_private_file(path, connection_file_text(info));
}

}  // namespace tovrel::control
