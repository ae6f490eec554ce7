#pragma once
// Reads one flat record (a JSON object of named fields) by a table of its fields, either from
// JSON text or from an already parsed value. The text road is our own reader: it walks entries
// in the order written, refuses repeated keys, limits nesting to 127 levels, and reports where a
// fault arose (the entry's key and the path below it, and the line and column).

#include <nlohmann/json.hpp>

#include <cstdint>
#include <expected>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace tovrel::control {

enum class FieldType {
  Text,             // a JSON string; required
  Boolean,          // true or false; false when the key is missing
  OptionalBoolean,  // missing or null give nothing
  OptionalU32,      // an integer from 0 to 4294967295 without fraction or exponent
  OptionalAny,      // any JSON value; missing or null give nothing
};

struct FieldSpec {
  std::string_view key;
  FieldType type;
};

struct RecordSpec {
  std::string_view expected;  // the record's name in refusals, e.g. "struct PressKeyInput"
  std::span<const FieldSpec> fields;
  bool app_ref = false;        // the record also takes `app` (text), checked after its own keys
  bool sequence_form = false;  // a JSON array of all fields in order is accepted too
  bool whole_text = false;     // nothing but white space may follow the value
};

// nothing | text | boolean | u32 | any JSON value, by the field's type.
using FieldValue = std::variant<std::monostate, std::string, bool, uint32_t, nlohmann::json>;

struct DecodedRecord {
  std::string app;
  std::vector<FieldValue> values;  // one per field, in the table's order
};

struct Refusal {
  enum class Kind {
    Malformed,  // the text is not well-formed JSON, ends early or nests too deep
    Invalid,    // well-formed, but not the record: wrong type, out of range, missing, repeated
  };
  Kind kind = Kind::Invalid;
  std::string location;  // the entry's key and the path down to the fault; empty when none
  std::string message;   // the reader's message, ending with " at line L column C"

  // The location, when there is one, then ": " and the message.
  std::string text() const;
};

std::expected<DecodedRecord, Refusal> read_record_text(std::string_view text, const RecordSpec& spec);
// The value road walks an object's entries in ascending key order and adds no position.
std::expected<DecodedRecord, std::string> read_record_value(const nlohmann::json& value, const RecordSpec& spec);

// Text shown for a value in "invalid type" refusals: null, boolean `true`, integer `5`,
// floating point `2.0`, string "abc", sequence, map.
std::string describe_json(const nlohmann::json& value);

}  // namespace tovrel::control
