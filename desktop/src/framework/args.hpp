#pragma once
// Reading a call's arguments. The refusal texts are the bridge's own wording; the page may show
// them unchanged, so every command, the host's and the plug-ins', words them the same way.

#include <nlohmann/json.hpp>

#include <expected>
#include <optional>
#include <string>
#include <string_view>

#include "framework/invoke.hpp"

namespace tovrel::framework {

// How a JSON value is named in a decoding refusal: "null", "boolean `true`", "integer `5`",
// "floating point `1.5`", "string \"a\"", "sequence" or "map".
std::string describe_json_value(const nlohmann::json& value);

// A string as refusals show it: in quotation marks, with quotation mark, backslash and control
// characters escaped ("string \"a\\tb\"").
std::string describe_string(std::string_view text);

// A float as refusals show it: plain decimal, never an exponent, ".0" added when it would read as
// an integer (2.0, -0.0, 100000000000000000000.0); NaN and inf by name.
std::string describe_float(double value);

// "invalid type: {what was found}, expected {expected}".
std::string invalid_type(const nlohmann::json& found, std::string_view expected);

// A JSON string as text; anything else is refused as a wrong type.
std::expected<std::string, std::string> decode_text(const nlohmann::json& value);

// The arguments of one call, read key by key for the command `command`.
class CallArgs {
 public:
  CallArgs(const Invoke& call, std::string_view command) : call_(call), command_(command) {}

  // Finds `key` and reads its value with `decode` (json -> std::expected<T, std::string>).
  // A missing key, a bytes payload or the decoder's refusal becomes the argument refusal text.
  template <class Decode>
  auto read(std::string_view key, Decode&& decode) const -> decltype(decode(std::declval<const nlohmann::json&>())) {
    auto value = find(key);
    if (!value) return std::unexpected(value.error());
    auto decoded = decode(**value);
    if (!decoded) return std::unexpected(refusal(key, decoded.error()));
    return decoded;
  }

  std::expected<std::string, std::string> text(std::string_view key) const { return read(key, decode_text); }

  // An optional argument of any JSON value: missing and null both give nothing.
  std::optional<nlohmann::json> optional_value(std::string_view key) const;

 private:
  std::expected<const nlohmann::json*, std::string> find(std::string_view key) const;
  std::string refusal(std::string_view key, std::string_view message) const;

  const Invoke& call_;
  std::string_view command_;
};

}  // namespace tovrel::framework
