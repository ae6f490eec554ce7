#include "framework/args.hpp"

#include <fmt/core.h>

namespace tovrel::framework {

using nlohmann::json;

std::string describe_json_value(const json& value) {
  switch (value.type()) {
    case json::value_t::null:
      return "null";
    case json::value_t::boolean:
      return fmt::format("boolean `{}`", value.get<bool>());
    case json::value_t::number_integer:
    case json::value_t::number_unsigned:
      return fmt::format("integer `{}`", value.dump());
    case json::value_t::number_float:
      return fmt::format("floating point `{}`", value.dump());
    case json::value_t::string:
      return fmt::format("string {}", value.dump(-1, ' ', false, json::error_handler_t::replace));
    case json::value_t::array:
      return "sequence";
    case json::value_t::binary:
      return "byte array";
    case json::value_t::object:
    case json::value_t::discarded:
      break;
  }
  return "map";
}

std::string invalid_type(const json& found, std::string_view expected) {
  return fmt::format("invalid type: {}, expected {}", describe_json_value(found), expected);
}

std::expected<std::string, std::string> decode_text(const json& value) {
  if (!value.is_string()) return std::unexpected(invalid_type(value, "a string"));
  return value.get<std::string>();
}

std::optional<json> CallArgs::optional_value(std::string_view key) const {
  if (call_.bytes_payload || !call_.args.is_object()) return std::nullopt;
  const auto it = call_.args.find(key);
  if (it == call_.args.end() || it->is_null()) return std::nullopt;
  return *it;
}

std::expected<const json*, std::string> CallArgs::find(std::string_view key) const {
  if (call_.bytes_payload) {
    return std::unexpected(refusal(
        key,
        fmt::format("command {} expected a value for key {} but the IPC call used a bytes payload", command_, key)));
  }
  if (call_.args.is_object()) {
    if (const auto it = call_.args.find(key); it != call_.args.end()) return &*it;
  }
  return std::unexpected(refusal(key, fmt::format("command {} missing required key {}", command_, key)));
}

std::string CallArgs::refusal(std::string_view key, std::string_view message) const {
  return fmt::format("invalid args `{}` for command `{}`: {}", key, command_, message);
}

}  // namespace tovrel::framework
