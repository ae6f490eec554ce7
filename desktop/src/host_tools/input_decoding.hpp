#pragma once
// Reads the host tools' input records from the command argument `input`: a JSON object by key
// or a JSON array by position, refused in the wording web callers already know from the
// service's JSON reader ("invalid type: null, expected a string").

#include <nlohmann/json.hpp>

#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace tovrel::host_tools {

enum class FieldType { text, u64, usize, boolean };

struct FieldSpec {
  std::string_view name;
  FieldType type;
  bool required;
};

// One decoded field: absent (an optional field missing or null), or its value.
using FieldValue = std::variant<std::monostate, std::string, uint64_t, bool>;

std::expected<std::vector<FieldValue>, std::string> decode_record(const nlohmann::json& input,
                                                                  std::string_view record_name,
                                                                  std::span<const FieldSpec> fields);

template <class T>
std::optional<T> field(const FieldValue& value) {
  if (const T* held = std::get_if<T>(&value)) return *held;
  return std::nullopt;
}

}  // namespace tovrel::host_tools
