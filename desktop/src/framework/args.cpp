/*
 * Reads a page call's arguments and words the refusals when they do not fit. CallArgs looks a key
 * up in the call's JSON, a decoder checks the value, and a failure at either step is wrapped by
 * refusal() with the key and command. The describe functions supply the "found" half of a
 * wrong-type message.
 */
#include "framework/args.hpp"

#include <fmt/core.h>

#include <charconv>
#include <cmath>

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
      // dump() prints signed and unsigned values over their full ranges, so one case serves both.
      return fmt::format("integer `{}`", value.dump());
    case json::value_t::number_float:
      return fmt::format("floating point `{}`", describe_float(value.get<double>()));
    case json::value_t::string:
      return describe_string(value.get_ref<const std::string&>());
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

std::string describe_string(std::string_view text) {
  std::string out = "string \"";
  for (char c : text) {
    switch (c) {
      case '"':
        out += "\\\"";
        break;
      case '\\':
        out += "\\\\";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\r':
        out += "\\r";
        break;
      case '\t':
        out += "\\t";
        break;
      case '\0':
        out += "\\0";
        break;
      default:
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) {
          out += fmt::format("\\u{{{:x}}}", static_cast<unsigned char>(c));
        } else {
          out += c;
        }
    }
  }
  out += '"';
  return out;
}

std::string describe_float(double value) {
  if (std::isnan(value)) return "NaN";
  if (std::isinf(value)) return value < 0 ? "-inf" : "inf";
  // Fixed notation with the fewest digits that read back to the same value.
  char buffer[400];
  // The buffer must hold the longest fixed form: the largest double has 309 digits, and the
  // smallest positive one takes 326 characters.
  const auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed);
  std::string out(buffer, error == std::errc() ? end : buffer);
  if (out.find('.') == std::string::npos) out += ".0";
  return out;
}

std::string invalid_type(const json& found, std::string_view expected) {
  return fmt::format("invalid type: {}, expected {}", describe_json_value(found), expected);
}

std::expected<std::string, std::string> decode_text(const json& value) {
  if (!value.is_string()) return std::unexpected(invalid_type(value, "a string"));
  return value.get<std::string>();
}

std::optional<json> CallArgs::optional_value(std::string_view key) const {
  // A bytes payload or non-object arguments read as absent here, whereas find() turns the same
  // cases into a refusal.
  if (call_.bytes_payload || !call_.args.is_object()) return std::nullopt;
  const auto it = call_.args.find(key);
  if (it == call_.args.end() || it->is_null()) return std::nullopt;
  return *it;
}

// The pointer leads into the call's own arguments and holds only while they live unchanged. An
// explicit null counts as found and goes to the decoder, so text() reports a wrong type rather
// than a missing key.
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
  // With key "url" and command "open_url", a missing key reads: invalid args `url` for command
  // `open_url`: command open_url missing required key url.
  return fmt::format("invalid args `{}` for command `{}`: {}", key, command_, message);
}

}  // namespace tovrel::framework
