/*
 * Turns a request body or a parsed JSON value into one of five typed input records. Each type has
 * an InputShape that pairs a list of expected fields with a build function. The two decoders pass
 * that list to the shared record reader, hand on its refusal if there is one, and otherwise let
 * build fill the struct from the decoded values by position.
 */
#include "control/inputs.hpp"

#include <utility>

namespace tovrel::control {
namespace {

// Declared without a body, so a type that has no specialization fails to compile.
template <class Input>
struct InputShape;

// std::get throws if the slot holds no string, so this is for fields declared as FieldType::Text.
std::string take_text(FieldValue& value) { return std::move(std::get<std::string>(value)); }

// A slot holding anything but a T counts as absent.
template <class T>
std::optional<T> take_optional(FieldValue& value) {
  if (auto* held = std::get_if<T>(&value)) return *held;
  return std::nullopt;
}

// A slot without a bool reads as false, so confirm is set only by an explicit true.
bool take_flag(FieldValue& value) { return take_optional<bool>(value).value_or(false); }

template <>
struct InputShape<GetAppStateInput> {
  static constexpr FieldSpec fields[] = {{"include_ax_tree", FieldType::OptionalBoolean},
                                         {"max_depth", FieldType::OptionalU32}};
  static constexpr RecordSpec spec{"struct GetAppStateInput", fields, true};
  static GetAppStateInput build(DecodedRecord& r) {
    return {std::move(r.app), take_optional<bool>(r.values[0]), take_optional<uint32_t>(r.values[1])};
  }
};

template <>
struct InputShape<PerformActionInput> {
  // The order here fixes the indices in build: values[0] is element_id, values[1] the action. Both
  // are text, so a swap would still compile.
  static constexpr FieldSpec fields[] = {
      {"element_id", FieldType::Text}, {"action", FieldType::Text}, {"confirm", FieldType::Boolean}};
  static constexpr RecordSpec spec{"struct PerformActionInput", fields, true};
  static PerformActionInput build(DecodedRecord& r) {
    return {std::move(r.app), take_text(r.values[0]), take_text(r.values[1]), take_flag(r.values[2])};
  }
};

template <>
struct InputShape<SetValueInput> {
  static constexpr FieldSpec fields[] = {
      {"element_id", FieldType::Text}, {"value", FieldType::Text}, {"confirm", FieldType::Boolean}};
  static constexpr RecordSpec spec{"struct SetValueInput", fields, true};
  static SetValueInput build(DecodedRecord& r) {
    return {std::move(r.app), take_text(r.values[0]), take_text(r.values[1]), take_flag(r.values[2])};
  }
};

template <>
struct InputShape<TypeTextInput> {
  static constexpr FieldSpec fields[] = {{"text", FieldType::Text}};
  static constexpr RecordSpec spec{"struct TypeTextInput", fields, true};
  static TypeTextInput build(DecodedRecord& r) { return {std::move(r.app), take_text(r.values[0])}; }
};

template <>
struct InputShape<PressKeyInput> {
  static constexpr FieldSpec fields[] = {{"key", FieldType::Text}};
  static constexpr RecordSpec spec{"struct PressKeyInput", fields, true};
  static PressKeyInput build(DecodedRecord& r) { return {std::move(r.app), take_text(r.values[0])}; }
};

}  // namespace

template <ControlInput Input>
std::expected<Input, Refusal> decode_input_text(std::string_view body) {
  auto record = read_record_text(body, InputShape<Input>::spec);
  if (!record) return std::unexpected(std::move(record.error()));
  return InputShape<Input>::build(*record);
}

template <ControlInput Input>
std::expected<Input, std::string> decode_input_value(const nlohmann::json& value) {
  auto record = read_record_value(value, InputShape<Input>::spec);
  if (!record) return std::unexpected(std::move(record.error()));
  return InputShape<Input>::build(*record);
}

// The template bodies are visible only here, so callers elsewhere link against these
// instantiations. A new input type needs a line here as well as an InputShape and a place in the
// ControlInput concept.
#define TOVREL_CONTROL_INPUT(Input)                                                  \
  template std::expected<Input, Refusal> decode_input_text<Input>(std::string_view); \
  template std::expected<Input, std::string> decode_input_value<Input>(const nlohmann::json&);
TOVREL_CONTROL_INPUT(GetAppStateInput)
TOVREL_CONTROL_INPUT(PerformActionInput)
TOVREL_CONTROL_INPUT(SetValueInput)
TOVREL_CONTROL_INPUT(TypeTextInput)
TOVREL_CONTROL_INPUT(PressKeyInput)
#undef TOVREL_CONTROL_INPUT

}  // namespace tovrel::control
