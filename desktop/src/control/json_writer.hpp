#pragma once
// One JSON writer for everything the control subsystem writes: compact text for answers and
// heartbeats, two-space indented text for its files. Numbers are spelled the same everywhere:
// the fewest digits that read back to the same value, non-finite floats as null.

#include <nlohmann/json.hpp>

#include <cstdint>
#include <string>
#include <string_view>

#include "base/json_string.hpp"

namespace tovrel::control {

// Appends a float: null when not finite; plain decimal with at least one digit after the point
// when 1e-5 <= |value| < 1e16 (12.0, 0.5, 0.0); otherwise digits and an exponent (1e16, 1.5e-7).
void append_json_float(std::string& out, double value);

// Compact JSON of a parsed value; object keys come out in ascending byte order.
std::string write_compact(const nlohmann::json& value);
std::string write_compact(const nlohmann::ordered_json& value);

// Indented JSON: "{" and "}" on their own lines, entries indented two spaces per level,
// ": " after keys, LF line ends and no line break after the closing brace.
std::string write_indented(const nlohmann::json& value);
// Keys in the order they were added.
std::string write_indented(const nlohmann::ordered_json& value);

// Builds one compact JSON object member by member, in the order they are added.
class ObjectWriter {
 public:
  explicit ObjectWriter(std::string& out) : out_(out) { out_ += '{'; }
  // Writes the member's key and answers the text to append its value to.
  std::string& key(std::string_view name);
  ObjectWriter& text(std::string_view name, std::string_view value);
  ObjectWriter& boolean(std::string_view name, bool value);
  ObjectWriter& integer(std::string_view name, int64_t value);
  ObjectWriter& real(std::string_view name, double value);
  void close() { out_ += '}'; }

 private:
  std::string& out_;
  bool first_ = true;
};

}  // namespace tovrel::control
