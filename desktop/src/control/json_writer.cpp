/*
 * Turns nlohmann JSON trees, and objects written member by member, into text. One recursive
 * function walks a tree for both library types and both layouts, an indent of 0 meaning compact.
 * Floats from a tree and from ObjectWriter go through append_json_float, which splits them into
 * digits and a point position and then picks plain or exponent form. Nested values are appended to
 * the same string as their parent, so no partial texts are joined.
 */
#include "control/json_writer.hpp"

#include <fmt/format.h>

#include <charconv>
#include <cmath>

namespace tovrel::control {
namespace {

struct Decimal {
  bool negative = false;
  std::string digits;  // shortest round-trip digits, no leading zeros
  int point = 0;       // value = 0.digits × 10^point
};

// Takes a finite, non-zero value. 1.5e-7 is printed as "1.5e-07", giving digits "15" and exponent
// -7; point becomes -6, because the value is read as 0.15 × 10^-6.
Decimal shortest_decimal(double value) {
  char buffer[64];
  auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::scientific);
  std::string_view text(buffer, end - buffer);
  Decimal decimal;
  if (text.front() == '-') {
    decimal.negative = true;
    text.remove_prefix(1);
  }
  const auto e = text.find('e');
  for (char c : text.substr(0, e)) {
    if (c != '.') decimal.digits += c;
  }
  int exponent = 0;
  // from_chars does not accept a leading plus sign, so the one in "1.2e+01" is skipped.
  std::from_chars(text.data() + e + 1 + (text[e + 1] == '+'), text.data() + text.size(), exponent);
  decimal.point = exponent + 1;
  return decimal;
}

// Three cases by where the point falls: digits "1" with point -4 give 0.00001, "12" with point 4
// give 1200.0, and "125" with point 2 give 12.5.
void append_plain(std::string& out, const Decimal& decimal) {
  const int length = static_cast<int>(decimal.digits.size());
  if (decimal.point <= 0) {
    out += "0.";
    out.append(static_cast<size_t>(-decimal.point), '0');
    out += decimal.digits;
  } else if (decimal.point >= length) {
    out += decimal.digits;
    out.append(static_cast<size_t>(decimal.point - length), '0');
    out += ".0";
  } else {
    out.append(decimal.digits, 0, decimal.point);
    out += '.';
    out.append(decimal.digits, decimal.point);
  }
}

// level is the depth of the value itself, so members are indented one deeper and the closing
// bracket returns to it. Empty containers stay {} or [] in both layouts.
template <class Json>
void append_value(std::string& out, const Json& value, int indent, int level) {
  const auto newline = [&](int depth) {
    out += '\n';
    out.append(static_cast<size_t>(indent * depth), ' ');
  };
  switch (value.type()) {
    case Json::value_t::object: {
      if (value.empty()) {
        out += "{}";
        return;
      }
      out += '{';
      bool first = true;
      for (const auto& [name, member] : value.items()) {
        if (!first) out += ',';
        first = false;
        if (indent > 0) newline(level + 1);
        append_json_string(out, name);
        out += indent > 0 ? ": " : ":";
        append_value(out, member, indent, level + 1);
      }
      if (indent > 0) newline(level);
      out += '}';
      return;
    }
    case Json::value_t::array: {
      if (value.empty()) {
        out += "[]";
        return;
      }
      out += '[';
      bool first = true;
      for (const auto& element : value) {
        if (!first) out += ',';
        first = false;
        if (indent > 0) newline(level + 1);
        append_value(out, element, indent, level + 1);
      }
      if (indent > 0) newline(level);
      out += ']';
      return;
    }
    case Json::value_t::string:
      append_json_string(out, value.template get_ref<const std::string&>());
      return;
    case Json::value_t::boolean:
      out += value.template get<bool>() ? "true" : "false";
      return;
    case Json::value_t::number_integer:
      out += fmt::to_string(value.template get<int64_t>());
      return;
    // Kept apart from signed integers so that numbers above the int64_t maximum keep their value.
    case Json::value_t::number_unsigned:
      out += fmt::to_string(value.template get<uint64_t>());
      return;
    case Json::value_t::number_float:
      append_json_float(out, value.template get<double>());
      return;
    // Null, and the library's binary and discarded kinds, which have no JSON spelling.
    default:
      out += "null";
      return;
  }
}

}  // namespace

void append_json_float(std::string& out, double value) {
  if (!std::isfinite(value)) {
    out += "null";
    return;
  }
  if (value == 0) {
    // signbit is needed because -0.0 compares equal to 0.
    out += std::signbit(value) ? "-0.0" : "0.0";
    return;
  }
  const Decimal decimal = shortest_decimal(value);
  if (decimal.negative) out += '-';
  // point is one more than the decimal exponent, so these bounds take in 1e-5 (point -4) and leave
  // out 1e16 (point 17).
  if (decimal.point > -5 && decimal.point <= 16) {
    append_plain(out, decimal);
    return;
  }
  out += decimal.digits[0];
  if (decimal.digits.size() > 1) {
    out += '.';
    out.append(decimal.digits, 1);
  }
  out += 'e';
  out += fmt::to_string(decimal.point - 1);
}

std::string write_compact(const nlohmann::json& value) {
  std::string out;
  append_value(out, value, 0, 0);
  return out;
}

std::string write_compact(const nlohmann::ordered_json& value) {
  std::string out;
  append_value(out, value, 0, 0);
  return out;
}

std::string write_indented(const nlohmann::json& value) {
  std::string out;
  append_value(out, value, 2, 0);
  return out;
}

std::string write_indented(const nlohmann::ordered_json& value) {
  std::string out;
  append_value(out, value, 2, 0);
  return out;
}

// The caller must append exactly one value to the returned string before the next key or close, or
// the text is not valid JSON.
std::string& ObjectWriter::key(std::string_view name) {
  if (!first_) out_ += ',';
  first_ = false;
  append_json_string(out_, name);
  out_ += ':';
  return out_;
}

ObjectWriter& ObjectWriter::text(std::string_view name, std::string_view value) {
  key(name);
  append_json_string(out_, value);
  return *this;
}

ObjectWriter& ObjectWriter::boolean(std::string_view name, bool value) {
  key(name);
  out_ += value ? "true" : "false";
  return *this;
}

ObjectWriter& ObjectWriter::integer(std::string_view name, int64_t value) {
  key(name);
  out_ += fmt::to_string(value);
  return *this;
}

ObjectWriter& ObjectWriter::real(std::string_view name, double value) {
  key(name);
  append_json_float(out_, value);
  return *this;
}

}  // namespace tovrel::control
