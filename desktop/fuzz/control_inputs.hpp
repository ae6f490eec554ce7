#pragma once
// What the control-input targets share: each input record written back as JSON text with the
// control subsystem's own writer, and compared field by field.

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <tuple>

#include "control/inputs.hpp"
#include "control/json_writer.hpp"
#include "control/records.hpp"

namespace tovrel::fuzz {

inline auto fields(const control::GetAppStateInput& in) { return std::tie(in.app, in.include_ax_tree, in.max_depth); }
inline auto fields(const control::PerformActionInput& in) {
  return std::tie(in.app, in.element_id, in.action, in.confirm);
}
inline auto fields(const control::SetValueInput& in) { return std::tie(in.app, in.element_id, in.value, in.confirm); }
inline auto fields(const control::TypeTextInput& in) { return std::tie(in.app, in.text); }
inline auto fields(const control::PressKeyInput& in) { return std::tie(in.app, in.key); }

inline std::string encode(const control::GetAppStateInput& in) {
  std::string out;
  control::ObjectWriter object(out);
  object.text("app", in.app);
  if (in.include_ax_tree) object.boolean("include_ax_tree", *in.include_ax_tree);
  if (in.max_depth) object.integer("max_depth", *in.max_depth);
  object.close();
  return out;
}
inline std::string encode(const control::PerformActionInput& in) {
  std::string out;
  control::ObjectWriter object(out);
  object.text("app", in.app).text("element_id", in.element_id).text("action", in.action).boolean("confirm", in.confirm);
  object.close();
  return out;
}
inline std::string encode(const control::SetValueInput& in) {
  std::string out;
  control::ObjectWriter object(out);
  object.text("app", in.app).text("element_id", in.element_id).text("value", in.value).boolean("confirm", in.confirm);
  object.close();
  return out;
}
inline std::string encode(const control::TypeTextInput& in) {
  std::string out;
  control::ObjectWriter object(out);
  object.text("app", in.app).text("text", in.text);
  object.close();
  return out;
}
inline std::string encode(const control::PressKeyInput& in) {
  std::string out;
  control::ObjectWriter object(out);
  object.text("app", in.app).text("key", in.key);
  object.close();
  return out;
}

// A broken property is a finding like a crash: say which and stop, so libFuzzer keeps the input.
[[noreturn]] inline void fail(const char* what, const std::string& detail) {
  std::fprintf(stderr, "property broken: %s: %s\n", what, detail.c_str());
  std::abort();
}

// A decoded record must write back to text that decodes to an equal record.
template <class Input>
void check_round_trip(const Input& decoded) {
  const std::string written = encode(decoded);
  const auto again = control::decode_input_text<Input>(written);
  if (!again) fail("written record refused", written + " -> " + again.error().text());
  if (fields(*again) != fields(decoded)) fail("written record differs", written);
}

}  // namespace tovrel::fuzz
