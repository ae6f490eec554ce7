/*
 * Turns one JSON value into a list of typed values that lines up index by index with the given
 * field specs. decode_record walks an array by position or an object by key and hands each
 * matching element to decode_field, which checks its type. The first failure ends the decoding,
 * and its text is returned instead of a partial record.
 */
#include "host_tools/input_decoding.hpp"

#include <fmt/core.h>

#include "framework/args.hpp"

namespace tovrel::host_tools {
namespace {

std::string_view expected_name(FieldType type) {
  switch (type) {
    case FieldType::text:
      return "a string";
    case FieldType::u64:
      return "u64";
    case FieldType::usize:
      return "usize";
    case FieldType::boolean:
      return "a boolean";
  }
  return "";
}

// A null counts as absent for an optional field; for a required one it falls through to the type
// checks and is refused there.
std::expected<FieldValue, std::string> decode_field(const nlohmann::json& value, const FieldSpec& spec) {
  if (value.is_null() && !spec.required) return FieldValue{};
  const auto wrong_type = [&] { return std::unexpected(framework::invalid_type(value, expected_name(spec.type))); };
  switch (spec.type) {
    case FieldType::text:
      if (!value.is_string()) return wrong_type();
      return FieldValue{value.get<std::string>()};
    case FieldType::boolean:
      if (!value.is_boolean()) return wrong_type();
      return FieldValue{value.get<bool>()};
    case FieldType::u64:
    case FieldType::usize:
      if (value.is_number_unsigned()) return FieldValue{value.get<uint64_t>()};
      // The JSON library may hold a non-negative integer as signed, so 5 is accepted in either
      // form while -5 gets its own message. A float such as 5.0 is neither and counts as a wrong
      // type.
      if (value.is_number_integer()) {
        const int64_t number = value.get<int64_t>();
        if (number >= 0) return FieldValue{static_cast<uint64_t>(number)};
        return std::unexpected(
            fmt::format("invalid value: integer `{}`, expected {}", number, expected_name(spec.type)));
      }
      return wrong_type();
  }
  return wrong_type();
}

}  // namespace

std::expected<std::vector<FieldValue>, std::string> decode_record(const nlohmann::json& input,
                                                                  std::string_view record_name,
                                                                  std::span<const FieldSpec> fields) {
  // Every slot starts out absent, so an optional field that the input leaves out needs no further
  // step.
  std::vector<FieldValue> values(fields.size());
  if (input.is_array()) {
    const size_t count = input.size();
    for (size_t i = 0; i < fields.size(); ++i) {
      if (i >= count) {
        if (fields[i].required) {
          return std::unexpected(
              fmt::format("invalid length {}, expected struct {} with {} elements", count, record_name, fields.size()));
        }
        continue;
      }
      auto value = decode_field(input[i], fields[i]);
      if (!value) return std::unexpected(value.error());
      values[i] = std::move(*value);
    }
    if (count > fields.size()) {
      return std::unexpected(fmt::format("invalid length {}, expected fewer elements in array", count));
    }
    return values;
  }
  if (!input.is_object()) {
    return std::unexpected(framework::invalid_type(input, fmt::format("struct {}", record_name)));
  }
  // Keys that match no spec are ignored, unlike surplus array elements, which are refused.
  for (const auto& [key, value] : input.items()) {
    for (size_t i = 0; i < fields.size(); ++i) {
      if (fields[i].name != key) continue;
      auto decoded = decode_field(value, fields[i]);
      if (!decoded) return std::unexpected(decoded.error());
      values[i] = std::move(*decoded);
    }
  }
  // A required key holding null has already failed above, so this finds keys that are not there at
  // all.
  for (size_t i = 0; i < fields.size(); ++i) {
    if (fields[i].required && !input.contains(std::string(fields[i].name))) {
      return std::unexpected(fmt::format("missing field `{}`", fields[i].name));
    }
  }
  return values;
}

}  // namespace tovrel::host_tools
