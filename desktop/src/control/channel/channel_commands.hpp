#pragma once
// The bodies of the host commands control_status and control_connect.

#include <nlohmann/json.hpp>

#include <expected>
#include <optional>
#include <string>

#include "control/channel/channel_config.hpp"
#include "framework/app.hpp"

namespace tovrel::control {

// control_status: whether control.channel.json exists and reads as a configuration. Never fails.
ControlStatus load_channel_config(const framework::AppHandle& app);

// control_connect: writes control.channel.json and starts one more channel with it.
std::expected<void, std::string> save_channel_config(const framework::AppHandle& app, std::string server_url,
                                                     std::string user_token, std::string target_asset_id,
                                                     std::optional<nlohmann::json> heartbeat_fields);

}  // namespace tovrel::control
