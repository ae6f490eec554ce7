#include "control/channel/channel_commands.hpp"

#include "control/channel/heartbeat.hpp"

namespace tovrel::control {

ControlStatus load_channel_config(const framework::AppHandle& app) {
  const auto folder = app.app_data_dir();
  if (!folder) return {};
  auto parsed = parse_channel_config(*folder / "control.channel.json");
  auto* config = std::get_if<ChannelConfig>(&parsed);
  if (!config) return {};
  return {true, std::move(config->server_url), std::move(config->target_asset_id)};
}

std::expected<void, std::string> save_channel_config(const framework::AppHandle& app, std::string server_url,
                                                     std::string user_token, std::string target_asset_id,
                                                     std::optional<nlohmann::json> heartbeat_fields) {
  const auto folder = app.app_data_dir();
  if (!folder) return std::unexpected(folder.error());
  if (heartbeat_fields && heartbeat_fields->is_null()) heartbeat_fields.reset();
  const ChannelConfig config{std::move(server_url), std::move(user_token), std::move(target_asset_id),
                             std::move(heartbeat_fields)};
  return apply_channel_config(app.runtime(), *folder / "control.channel.json", config);
}

}  // namespace tovrel::control
