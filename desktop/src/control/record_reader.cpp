/*
 * Decodes one JSON record into a DecodedRecord whose values stand in the order of the spec's field
 * table. JSON text goes through TextReader, a recursive descent reader whose steps share one byte
 * position, one depth budget and the path to the current entry. A step that fails stores a refusal
 * and returns false, and that false travels up to read(). An already parsed value goes through
 * read_record_value instead, which walks the finished tree and returns plain messages. For
 * objects, both roads check the required text fields before they judge `app`.
 */
#include "control/record_reader.hpp"

#include "framework/args.hpp"

#include <fmt/core.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <optional>

#include "base/json_string.hpp"
#include "control/json_writer.hpp"

namespace tovrel::control {
namespace {

constexpr int kDepthLimit = 128;  // opening this many levels is refused: 127 may nest

// Gives the "expected ..." half of wrong-type messages, shared by the text road and the value road
// so that both word a fault alike. OptionalU32 says plain `u32`, without an article.
std::string expected_text(FieldType type) {
  switch (type) {
    case FieldType::Text:
      return "a string";
    case FieldType::Boolean:
    case FieldType::OptionalBoolean:
      return "a boolean";
    case FieldType::OptionalU32:
      return "u32";
    case FieldType::OptionalAny:
      return "any value";
  }
  return {};
}

std::string missing_field(std::string_view key) { return fmt::format("missing field `{}`", key); }
std::string duplicate_field(std::string_view key) { return fmt::format("duplicate field `{}`", key); }

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// A number as read from text: integers keep their exact value while they fit 64 bits.
struct Number {
  enum class Kind { Unsigned, Signed, Float } kind = Kind::Unsigned;
  uint64_t u = 0;
  int64_t i = 0;
  double f = 0;

  nlohmann::json value() const {
    switch (kind) {
      case Kind::Unsigned:
        return u;
      case Kind::Signed:
        return i;
      case Kind::Float:
        return f;
    }
    return nullptr;
  }
};

std::string describe_number(const Number& number) {
  switch (number.kind) {
    case Number::Kind::Unsigned:
      return fmt::format("integer `{}`", number.u);
    case Number::Kind::Signed:
      return fmt::format("integer `{}`", number.i);
    case Number::Kind::Float:
      return fmt::format("floating point `{}`", framework::describe_float(number.f));
  }
  return {};
}

// Serves for one reading only: the position, depth and path are not reset between calls. It keeps
// a view of the text and a reference to the spec, so both must outlive the reader.
class TextReader {
 public:
  TextReader(std::string_view text, const RecordSpec& spec) : text_(text), spec_(spec) {}

  std::expected<DecodedRecord, Refusal> read() {
    DecodedRecord record;
    record.values.resize(spec_.fields.size());
    // `refusal_` is dereferenced without a check, so every step that returns false must have gone
    // through `fail` first.
    if (!read_root(record)) return std::unexpected(std::move(*refusal_));
    return record;
  }

 private:
  enum class Kind { Null, True, False, Number, String, Array, Object };

  // One step of the path to the current entry: an array position when `is_index` is set, otherwise
  // an object key.
  struct Segment {
    std::string key;
    size_t index = 0;
    bool is_index = false;
  };

  // --- positions and refusals

  std::string position(size_t offset) const {
    // Callers may pass one past the byte they looked at, so the offset is held within the text.
    offset = std::min(offset, text_.size());
    const auto consumed = text_.substr(0, offset);
    const size_t line = 1 + static_cast<size_t>(std::count(consumed.begin(), consumed.end(), '\n'));
    const auto last_break = consumed.rfind('\n');
    const size_t column = last_break == std::string_view::npos ? offset : offset - last_break - 1;
    return fmt::format(" at line {} column {}", line, column);
  }

  // Records the refusal and always returns false, so callers can write `return fail(...)`. The
  // location is built from `path_` as it stands at that moment: key `value`, key `items` and index
  // 2 give `value.items[2]`.
  bool fail(Refusal::Kind kind, std::string message, size_t offset, bool with_location = true) {
    Refusal refusal{kind, {}, std::move(message) + position(offset)};
    if (with_location) {
      for (const auto& segment : path_) {
        if (segment.is_index) {
          refusal.location += fmt::format("[{}]", segment.index);
        } else {
          if (!refusal.location.empty()) refusal.location += '.';
          refusal.location += segment.key;
        }
      }
    }
    refusal_ = std::move(refusal);
    return false;
  }
  // Faults found at the byte just read, and at the byte about to be read.
  bool malformed(std::string message) { return fail(Refusal::Kind::Malformed, std::move(message), pos_); }
  bool malformed_ahead(std::string message) { return fail(Refusal::Kind::Malformed, std::move(message), pos_ + 1); }
  bool invalid(std::string message) { return fail(Refusal::Kind::Invalid, std::move(message), pos_); }
  // Leaves the location out, for faults that concern the record as a whole, such as a missing or
  // repeated key.
  bool invalid_here(std::string message) { return fail(Refusal::Kind::Invalid, std::move(message), pos_, false); }

  // --- bytes

  bool at_end() const { return pos_ >= text_.size(); }
  char peek() const { return text_[pos_]; }

  void skip_whitespace() {
    while (!at_end() && (peek() == ' ' || peek() == '\t' || peek() == '\n' || peek() == '\r')) ++pos_;
  }

  // Decides the kind from the first byte alone and does not consume it. A `t` is therefore only a
  // promise of `true`, which read_ident still has to check, and a `-` may yet turn out to be an
  // invalid number.
  bool peek_kind(Kind& kind) {
    skip_whitespace();
    if (at_end()) return malformed("EOF while parsing a value");
    switch (peek()) {
      case 'n':
        kind = Kind::Null;
        return true;
      case 't':
        kind = Kind::True;
        return true;
      case 'f':
        kind = Kind::False;
        return true;
      case '"':
        kind = Kind::String;
        return true;
      case '[':
        kind = Kind::Array;
        return true;
      case '{':
        kind = Kind::Object;
        return true;
      default:
        if (peek() == '-' || is_digit(peek())) {
          kind = Kind::Number;
          return true;
        }
        return malformed_ahead("expected value");
    }
  }

  bool enter_level() {
    // The budget starts at 128 and is lowered before the test, so the 127th open level leaves 1
    // and passes, while the 128th reaches 0 and is refused. This also bounds the recursion of
    // read_any.
    if (--remaining_depth_ == 0) return malformed_ahead("recursion limit exceeded");
    ++pos_;
    return true;
  }
  // Called only when a container closes properly. A failed read ends the whole walk, so its levels
  // need not be given back.
  void leave_level() { ++remaining_depth_; }

  // Skips the first letter, which peek_kind has already matched, and compares the others. For
  // `null` the caller passes "ull".
  bool read_ident(std::string_view rest) {
    ++pos_;
    for (char expected : rest) {
      if (at_end()) return malformed("EOF while parsing a value");
      if (text_[pos_++] != expected) return malformed("expected ident");
    }
    return true;
  }

  // Reads a string whose opening quotation mark is at pos_.
  bool read_string(std::string& out) {
    out.clear();
    // Advances `pos_` through the reference. An empty fault text means success; anything else
    // becomes a malformed refusal at the position reached.
    const std::string_view fault = read_json_string(text_, pos_, out);
    return fault.empty() || malformed(std::string(fault));
  }

  bool read_digits() {
    while (!at_end() && is_digit(peek())) ++pos_;
    return true;
  }

  // Walks the JSON number grammar first and converts afterwards, so forms that the conversion
  // functions might accept but JSON forbids, such as `.5` or `1.`, never reach them. A fraction or
  // exponent makes the number a float even when its value is whole, so `2.0` and `2e0` are not
  // integers.
  bool read_number(Number& number) {
    const size_t start = pos_;
    const bool negative = peek() == '-';
    if (negative) ++pos_;
    if (at_end()) return malformed("EOF while parsing a value");
    // A leading zero must stand alone: `0` and `0.5` pass, while `01` is refused at its second
    // digit.
    if (peek() == '0') {
      ++pos_;
      if (!at_end() && is_digit(peek())) return malformed_ahead("invalid number");
    } else if (is_digit(peek())) {
      read_digits();
    } else {
      return malformed_ahead("invalid number");
    }
    const size_t integer_end = pos_;
    bool is_float = false;
    if (!at_end() && peek() == '.') {
      is_float = true;
      ++pos_;
      if (at_end()) return malformed("EOF while parsing a value");
      if (!is_digit(peek())) return malformed_ahead("invalid number");
      read_digits();
    }
    if (!at_end() && (peek() == 'e' || peek() == 'E')) {
      is_float = true;
      ++pos_;
      if (!at_end() && (peek() == '+' || peek() == '-')) ++pos_;
      if (at_end()) return malformed("EOF while parsing a value");
      if (!is_digit(peek())) return malformed_ahead("invalid number");
      read_digits();
    }
    const std::string_view literal = text_.substr(start, pos_ - start);
    if (!is_float) {
      uint64_t magnitude = 0;
      const char* first = text_.data() + start + (negative ? 1 : 0);
      // Reads the digits without the sign. An integer above 18446744073709551615 gives a range
      // error here and falls through to the float conversion below, losing precision rather than
      // being refused.
      const auto [end, error] = std::from_chars(first, text_.data() + integer_end, magnitude);
      if (error == std::errc()) {
        if (!negative) {
          number = {Number::Kind::Unsigned, magnitude};
          return true;
        }
        // -0 reads as a float, like every negative integer that does not fit 64 bits.
        if (magnitude != 0 && magnitude <= uint64_t{1} << 63) {
          number.kind = Number::Kind::Signed;
          // Unsigned subtraction wraps, so a magnitude of 5 becomes 2^64 - 5, which converts to
          // -5. This also covers 2^63, the smallest int64_t, whose positive counterpart would not
          // fit the signed type.
          number.i = static_cast<int64_t>(0 - magnitude);
          return true;
        }
      }
    }
    number.kind = Number::Kind::Float;
    // strtod needs a terminating null, which a view into the text does not promise, hence the
    // copy.
    number.f = std::strtod(std::string(literal).c_str(), nullptr);
    // A literal such as `1e400` overflows to infinity, which JSON has no way to write, so it is
    // refused.
    if (std::isinf(number.f)) return malformed("number out of range");
    return true;
  }

  // Reads a scalar of any kind and says what it was, for a wrong-type refusal.
  bool describe_scalar(Kind kind, std::string& found) {
    switch (kind) {
      case Kind::Null:
        found = "null";
        return read_ident("ull");
      case Kind::True:
        found = "boolean `true`";
        return read_ident("rue");
      case Kind::False:
        found = "boolean `false`";
        return read_ident("alse");
      case Kind::String: {
        std::string text;
        if (!read_string(text)) return false;
        found = framework::describe_string(text);
        return true;
      }
      case Kind::Number: {
        Number number;
        if (!read_number(number)) return false;
        found = describe_number(number);
        return true;
      }
      case Kind::Array:
        found = "sequence";
        return true;
      case Kind::Object:
        found = "map";
        return true;
    }
    return false;
  }

  // Always returns false, with one of two refusals: the malformed one from the scalar itself, or
  // the invalid type. For a scalar the reported position therefore lies after the value, for a
  // container before its bracket.
  bool wrong_type(Kind kind, std::string_view expected) {
    std::string found;
    if (!describe_scalar(kind, found)) return false;
    return invalid(fmt::format("invalid type: {}, expected {}", found, expected));
  }

  // Reads a whole JSON value; builds it into `out` when given.
  bool read_any(nlohmann::json* out) {
    Kind kind;
    if (!peek_kind(kind)) return false;
    switch (kind) {
      case Kind::Null:
        if (out) *out = nullptr;
        return read_ident("ull");
      case Kind::True:
        if (out) *out = true;
        return read_ident("rue");
      case Kind::False:
        if (out) *out = false;
        return read_ident("alse");
      case Kind::String: {
        std::string text;
        if (!read_string(text)) return false;
        if (out) *out = std::move(text);
        return true;
      }
      case Kind::Number: {
        Number number;
        if (!read_number(number)) return false;
        if (out) *out = number.value();
        return true;
      }
      case Kind::Array:
        return read_array(out);
      case Kind::Object:
        return read_object(out);
    }
    return false;
  }

  bool read_array(nlohmann::json* out) {
    if (!enter_level()) return false;
    if (out) *out = nlohmann::json::array();
    skip_whitespace();
    if (at_end()) return malformed("EOF while parsing a list");
    size_t index = 0;
    if (peek() != ']') {
      while (true) {
        // The segment is popped only after success. On failure it stays, but by then `fail` has
        // already copied the path into the refusal.
        path_.push_back({{}, index, true});
        nlohmann::json element;
        if (!read_any(out ? &element : nullptr)) return false;
        path_.pop_back();
        if (out) out->push_back(std::move(element));
        ++index;
        skip_whitespace();
        if (at_end()) return malformed("EOF while parsing a list");
        if (peek() == ']') break;
        if (peek() != ',') return malformed_ahead("expected `,` or `]`");
        ++pos_;
        skip_whitespace();
        // Looks for `]` here because read_any would call it an expected value. When the text ends
        // after the comma, the check is passed over and read_any reports the end.
        if (!at_end() && peek() == ']') return malformed_ahead("trailing comma");
      }
    }
    ++pos_;
    leave_level();
    return true;
  }

  // After "{" or ",": white space, then the opening quotation mark of a key. `first` allows "}".
  enum class Next { Key, End, Failed };
  // Records the refusal itself before returning Failed, so callers only need to stop. A `}` is
  // left unread in every case, and the caller steps over it.
  Next next_key(bool first) {
    skip_whitespace();
    if (at_end()) return malformed("EOF while parsing an object"), Next::Failed;
    if (peek() == '"') return Next::Key;
    if (peek() == '}') {
      if (first) return Next::End;
      return malformed_ahead("trailing comma"), Next::Failed;
    }
    return malformed_ahead("key must be a string"), Next::Failed;
  }

  bool read_colon() {
    skip_whitespace();
    if (at_end()) return malformed("EOF while parsing an object");
    if (peek() != ':') return malformed_ahead("expected `:`");
    ++pos_;
    return true;
  }

  // After an entry's value: "," (true, more entries follow) or "}" (left unread; `more` false).
  bool after_entry(bool& more) {
    skip_whitespace();
    if (at_end()) return malformed("EOF while parsing an object");
    if (peek() == '}') {
      more = false;
      return true;
    }
    if (peek() != ',') return malformed_ahead("expected `,` or `}`");
    ++pos_;
    more = true;
    return true;
  }

  bool read_object(nlohmann::json* out) {
    if (!enter_level()) return false;
    if (out) *out = nlohmann::json::object();
    Next next = next_key(true);
    std::string key;
    while (next == Next::Key) {
      if (!read_string(key)) return false;
      // Pushed before the colon is read, so a missing colon in a nested object is located at the
      // key it follows.
      path_.push_back({key});
      if (!read_colon()) return false;
      nlohmann::json member;
      if (!read_any(out ? &member : nullptr)) return false;
      path_.pop_back();
      // Assignment lets the last of several equal keys win inside nested values. Only the record's
      // own keys are checked for repeats.
      if (out) (*out)[key] = std::move(member);
      bool more = false;
      if (!after_entry(more)) return false;
      next = more ? next_key(false) : Next::End;
    }
    if (next == Next::Failed) return false;
    ++pos_;
    leave_level();
    return true;
  }

  // Reads the value of one of the record's own fields by its type.
  bool read_field(FieldType type, FieldValue& value) {
    if (type == FieldType::OptionalAny) {
      nlohmann::json any;
      if (!read_any(&any)) return false;
      if (!any.is_null()) value = std::move(any);
      return true;
    }
    Kind kind;
    if (!peek_kind(kind)) return false;
    const bool optional = type == FieldType::OptionalBoolean || type == FieldType::OptionalU32;
    if (kind == Kind::Null && optional) return read_ident("ull");
    switch (type) {
      case FieldType::Text: {
        if (kind != Kind::String) return wrong_type(kind, expected_text(type));
        std::string text;
        if (!read_string(text)) return false;
        value = std::move(text);
        return true;
      }
      case FieldType::Boolean:
      case FieldType::OptionalBoolean:
        if (kind == Kind::True || kind == Kind::False) {
          value = kind == Kind::True;
          return read_ident(kind == Kind::True ? "rue" : "alse");
        }
        return wrong_type(kind, expected_text(type));
      case FieldType::OptionalU32: {
        if (kind != Kind::Number) return wrong_type(kind, expected_text(type));
        Number number;
        if (!read_number(number)) return false;
        // A float is the wrong type, whatever its value: `5.0` is refused here, and so is `-0`,
        // because read_number gives it back as a float.
        if (number.kind == Number::Kind::Float) {
          return invalid(fmt::format("invalid type: {}, expected u32", describe_number(number)));
        }
        // An integer of the wrong size has the right type but an invalid value. For example, -1 is
        // Signed, and 4294967296 is one above the u32 maximum.
        if (number.kind == Number::Kind::Signed || number.u > std::numeric_limits<uint32_t>::max()) {
          return invalid(fmt::format("invalid value: {}, expected u32", describe_number(number)));
        }
        value = static_cast<uint32_t>(number.u);
        return true;
      }
      case FieldType::OptionalAny:
        break;
    }
    return false;
  }

  // Returns -1 for a key that is not in the table. If the table lists a key twice, the first entry
  // is used.
  int field_index(std::string_view key) const {
    for (size_t i = 0; i < spec_.fields.size(); ++i) {
      if (spec_.fields[i].key == key) return static_cast<int>(i);
    }
    return -1;
  }

  // Fills `record` in the order the entries are written, then checks what is absent while `pos_`
  // still stands on the closing brace, so those refusals carry the brace's position. Own keys are
  // matched first, so a table field named `app` would take precedence over the separate `app`
  // reference.
  bool read_record_object(DecodedRecord& record) {
    if (!enter_level()) return false;
    std::vector<bool> seen(spec_.fields.size());
    // `app` is set aside while walking and judged after the own keys: the first one counts.
    std::optional<nlohmann::json> app;
    bool app_repeated = false;
    Next next = next_key(true);
    std::string key;
    while (next == Next::Key) {
      if (!read_string(key)) return false;
      const int index = field_index(key);
      // A repeat is refused as soon as its key is read, before its value. In `{"key":"a","key":5}`
      // the refusal is the duplicate, not the wrong type of 5.
      if (index >= 0 && seen[index]) return invalid_here(duplicate_field(key));
      if (!read_colon()) return false;
      // Pushed after the colon, unlike in read_object, so a missing colon at this level is
      // reported without a location.
      path_.push_back({key});
      if (index >= 0) {
        if (!read_field(spec_.fields[index].type, record.values[index])) return false;
        seen[index] = true;
      } else if (spec_.app_ref && key == "app") {
        nlohmann::json value;
        if (!read_any(&value)) return false;
        if (app) {
          app_repeated = true;
        } else {
          app = std::move(value);
        }
      } else if (!read_any(nullptr)) {
        return false;
      }
      path_.pop_back();
      bool more = false;
      if (!after_entry(more)) return false;
      next = more ? next_key(false) : Next::End;
    }
    if (next == Next::Failed) return false;

    for (size_t i = 0; i < spec_.fields.size(); ++i) {
      // Only Text is required. A missing field of another type passes and leaves its slot at
      // monostate, including a plain Boolean, so code that reads the slot must allow for that.
      if (!seen[i] && spec_.fields[i].type == FieldType::Text) return invalid_here(missing_field(spec_.fields[i].key));
    }
    if (spec_.app_ref) {
      if (!app) return invalid_here(missing_field("app"));
      // The type is judged before the repeat, so `{"app":1,"app":"x"}` is refused for the integer,
      // while two strings are refused as a duplicate.
      if (!app->is_string()) {
        return invalid_here(fmt::format("invalid type: {}, expected a string", describe_json(*app)));
      }
      if (app_repeated) return invalid_here(duplicate_field("app"));
      record.app = app->get<std::string>();
    }
    ++pos_;
    leave_level();
    return true;
  }

  // Takes exactly one element per table field, in table order, each read by its field's type.
  // Elements are decoded as they come, so a wrong type in the first one is reported before a wrong
  // length is noticed.
  bool read_record_sequence(DecodedRecord& record) {
    if (!enter_level()) return false;
    const size_t count = spec_.fields.size();
    for (size_t i = 0; i < count; ++i) {
      skip_whitespace();
      if (at_end()) return malformed("EOF while parsing a list");
      if (i > 0) {
        if (peek() == ']') {
          // Here `i` is the number of elements already read: `["a"]` for a table of two fields
          // gives "invalid length 1".
          return invalid_here(fmt::format("invalid length {}, expected {} with {} elements", i, spec_.expected, count));
        }
        if (peek() != ',') return malformed_ahead("expected `,` or `]`");
        ++pos_;
        skip_whitespace();
        if (!at_end() && peek() == ']') return malformed_ahead("trailing comma");
      } else if (peek() == ']') {
        return invalid_here(fmt::format("invalid length 0, expected {} with {} elements", spec_.expected, count));
      }
      path_.push_back({{}, i, true});
      if (!read_field(spec_.fields[i].type, record.values[i])) return false;
      path_.pop_back();
    }
    skip_whitespace();
    if (at_end()) return malformed("EOF while parsing a list");
    // All fields are filled, so a comma can only lead to a surplus element or to nothing at all;
    // the two get different messages.
    if (peek() == ',') {
      ++pos_;
      skip_whitespace();
      if (!at_end() && peek() == ']') return malformed_ahead("trailing comma");
      return malformed_ahead("trailing characters");
    }
    if (peek() != ']') return malformed_ahead("expected `,` or `]`");
    ++pos_;
    leave_level();
    return true;
  }

  bool read_root(DecodedRecord& record) {
    Kind kind;
    if (!peek_kind(kind)) return false;
    if (kind == Kind::Object) {
      if (!read_record_object(record)) return false;
    } else if (kind == Kind::Array && spec_.sequence_form) {
      if (!read_record_sequence(record)) return false;
    } else {
      // An array also ends here when the spec has no sequence form, and is then described as a
      // sequence.
      return wrong_type(kind, spec_.expected);
    }
    // Without `whole_text`, bytes after the record are not looked at, and the reading succeeds
    // whatever follows.
    if (spec_.whole_text) {
      skip_whitespace();
      if (!at_end()) return malformed_ahead("trailing characters");
    }
    return true;
  }

  std::string_view text_;
  const RecordSpec& spec_;
  size_t pos_ = 0;
  int remaining_depth_ = kDepthLimit;
  std::vector<Segment> path_;
  std::optional<Refusal> refusal_;
};

// The counterpart of read_field for a parsed value, with the same rules for null, type and range.
// An optional null returns success and leaves `value` untouched.
std::expected<void, std::string> read_value_field(const nlohmann::json& json, FieldType type, FieldValue& value) {
  const auto wrong = [&] {
    return std::unexpected(fmt::format("invalid type: {}, expected {}", describe_json(json), expected_text(type)));
  };
  if (json.is_null() &&
      (type == FieldType::OptionalBoolean || type == FieldType::OptionalU32 || type == FieldType::OptionalAny)) {
    return {};
  }
  switch (type) {
    case FieldType::Text:
      if (!json.is_string()) return wrong();
      value = json.get<std::string>();
      return {};
    case FieldType::Boolean:
    case FieldType::OptionalBoolean:
      if (!json.is_boolean()) return wrong();
      value = json.get<bool>();
      return {};
    case FieldType::OptionalU32:
      if (json.is_number_unsigned() || json.is_number_integer()) {
        // The library also reports unsigned numbers as integers, so the sign is examined only for
        // those held as signed. The negative test must come first below, because converting -1 to
        // uint64_t would give a huge number.
        const bool negative = json.is_number_integer() && !json.is_number_unsigned() && json.get<int64_t>() < 0;
        if (negative || json.get<uint64_t>() > std::numeric_limits<uint32_t>::max()) {
          return std::unexpected(fmt::format("invalid value: {}, expected u32", describe_json(json)));
        }
        value = static_cast<uint32_t>(json.get<uint64_t>());
        return {};
      }
      return wrong();
    case FieldType::OptionalAny:
      value = json;
      return {};
  }
  return {};
}

}  // namespace

std::string Refusal::text() const { return location.empty() ? message : location + ": " + message; }

std::string describe_json(const nlohmann::json& value) { return framework::describe_json_value(value); }

std::expected<DecodedRecord, Refusal> read_record_text(std::string_view text, const RecordSpec& spec) {
  return TextReader(text, spec).read();
}

// Expects an object, or an array when the spec allows the sequence form. It stops at the first
// fault, and cannot notice repeated keys, because a parsed object holds each key once.
std::expected<DecodedRecord, std::string> read_record_value(const nlohmann::json& value, const RecordSpec& spec) {
  DecodedRecord record;
  record.values.resize(spec.fields.size());
  if (value.is_array() && spec.sequence_form) {
    // The length is checked before any element is read, unlike on the text road, so a short array
    // with a wrong type is refused for its length.
    if (value.size() < spec.fields.size()) {
      return std::unexpected(fmt::format("invalid length {}, expected {} with {} elements", value.size(), spec.expected,
                                         spec.fields.size()));
    }
    if (value.size() > spec.fields.size()) {
      return std::unexpected(fmt::format("invalid length {}, expected fewer elements in array", value.size()));
    }
    for (size_t i = 0; i < spec.fields.size(); ++i) {
      if (auto read = read_value_field(value[i], spec.fields[i].type, record.values[i]); !read) {
        return std::unexpected(read.error());
      }
    }
    return record;
  }
  if (!value.is_object()) {
    return std::unexpected(fmt::format("invalid type: {}, expected {}", describe_json(value), spec.expected));
  }
  std::vector<bool> seen(spec.fields.size());
  // Points into `value`, which outlives the call; null means that no `app` key was seen.
  const nlohmann::json* app = nullptr;
  for (const auto& [key, member] : value.items()) {
    const auto field = std::find_if(spec.fields.begin(), spec.fields.end(),
                                    [&key](const FieldSpec& field) { return field.key == key; });
    if (field != spec.fields.end()) {
      const auto index = static_cast<size_t>(field - spec.fields.begin());
      if (auto read = read_value_field(member, field->type, record.values[index]); !read) {
        return std::unexpected(read.error());
      }
      seen[index] = true;
    } else if (spec.app_ref && key == "app") {
      app = &member;
    }
  }
  for (size_t i = 0; i < spec.fields.size(); ++i) {
    if (!seen[i] && spec.fields[i].type == FieldType::Text) return std::unexpected(missing_field(spec.fields[i].key));
  }
  if (spec.app_ref) {
    if (!app) return std::unexpected(missing_field("app"));
    if (!app->is_string()) {
      return std::unexpected(fmt::format("invalid type: {}, expected a string", describe_json(*app)));
    }
    record.app = app->get<std::string>();
  }
  return record;
}

}  // namespace tovrel::control
