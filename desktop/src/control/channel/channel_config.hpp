#pragma once
// The control channel's configuration, control.channel.json, and the status that reports it.

#include <nlohmann/json.hpp>

#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <variant>

namespace tovrel::control {

struct ChannelConfig {
  std::string server_url;
  std::string user_token;  // stored in the clear: the channel must read it back at the next start
  std::string target_asset_id;
  std::optional<nlohmann::json> heartbeat_fields;  // only an object's entries are used
};

struct ControlStatus {
  bool configured = false;
  std::optional<std::string> server_url;
  std::optional<std::string> target_asset_id;
};

// {"configured":...,"server_url":...,"target_asset_id":...}, absent texts as null.
std::string to_json(const ControlStatus& status);

struct ChannelConfigMissing {};
struct ChannelConfigInvalid {
  std::string error;
};
using ParsedChannelConfig = std::variant<ChannelConfig, ChannelConfigMissing, ChannelConfigInvalid>;

// Reads the file: an object (exact keys, unknown ones ignored, none twice) or an array of the
// four values in order, with nothing but white space around it.
ParsedChannelConfig parse_channel_config(const std::filesystem::path& path);

// Two-space indented, keys in ascending order, heartbeat_fields null when there are none.
std::string channel_config_text(const ChannelConfig& config);

// Writes the file: folder 0700, file 0600, replaced atomically.
std::expected<void, std::string> write_channel_config(const std::filesystem::path& path, const ChannelConfig& config);

}  // namespace tovrel::control
