#include "control/channel/channel_config.hpp"

#include <cerrno>
#include <fstream>
#include <iterator>

#include "base/utf8.hpp"
#include "control/json_writer.hpp"
#include "control/private_file.hpp"
#include "control/record_reader.hpp"
#include "platform/system_error.hpp"

namespace tovrel::control {
namespace {

constexpr FieldSpec kChannelFields[] = {{"server_url", FieldType::Text},
                                        {"user_token", FieldType::Text},
                                        {"target_asset_id", FieldType::Text},
                                        {"heartbeat_fields", FieldType::OptionalAny}};
constexpr RecordSpec kChannelConfigSpec{
    .expected = "struct ChannelConfig", .fields = kChannelFields, .sequence_form = true, .whole_text = true};

}  // namespace

std::string to_json(const ControlStatus& status) {
  nlohmann::ordered_json json;
  json["configured"] = status.configured;
  json["server_url"] = status.server_url ? nlohmann::ordered_json(*status.server_url) : nullptr;
  json["target_asset_id"] = status.target_asset_id ? nlohmann::ordered_json(*status.target_asset_id) : nullptr;
  return write_compact(json);
}

ParsedChannelConfig parse_channel_config(const std::filesystem::path& path) {
  std::ifstream file(path, std::ios::binary);
  if (!file) {
    const int code = errno;
    if (code == ENOENT) return ChannelConfigMissing{};
    return ChannelConfigInvalid{platform::system_error_text(code)};
  }
  const std::string text{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
  if (file.bad()) return ChannelConfigInvalid{platform::system_error_text(errno)};
  if (!is_valid_utf8(text)) return ChannelConfigInvalid{"stream did not contain valid UTF-8"};

  auto record = read_record_text(text, kChannelConfigSpec);
  if (!record) return ChannelConfigInvalid{record.error().message};
  auto& values = record->values;
  ChannelConfig config{std::get<std::string>(std::move(values[0])), std::get<std::string>(std::move(values[1])),
                       std::get<std::string>(std::move(values[2])), std::nullopt};
  if (auto* fields = std::get_if<nlohmann::json>(&values[3])) config.heartbeat_fields = std::move(*fields);
  return config;
}

std::string channel_config_text(const ChannelConfig& config) {
  nlohmann::json json;  // a map: keys come out in ascending order
  json["server_url"] = config.server_url;
  json["user_token"] = config.user_token;
  json["target_asset_id"] = config.target_asset_id;
  json["heartbeat_fields"] = config.heartbeat_fields.value_or(nullptr);
  return write_indented(json);
}

std::expected<void, std::string> write_channel_config(const std::filesystem::path& path, const ChannelConfig& config) {
  return write_private_file(path, channel_config_text(config));
}

}  // namespace tovrel::control
