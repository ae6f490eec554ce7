/*
 * Writes the operation results as compact JSON text. Every to_json overload starts an empty string
 * and passes it down by reference, so nested objects and lists are appended in place to the same
 * buffer rather than built apart and copied in. An ObjectWriter handles one object's keys, and its
 * `key` gives back the buffer for a nested value. Each object must be closed before its text is
 * returned or its parent goes on writing.
 */
#include "control/results.hpp"

#include "control/json_writer.hpp"

namespace tovrel::control {
namespace {

// Declared ahead because an element node writes its children through append_list, which in turn
// calls append for each node.
template <class T>
void append_list(std::string& out, const std::vector<T>& items);

void append(std::string& out, const AppInfo& app) {
  ObjectWriter(out)
      .text("name", app.name)
      .text("bundle_id", app.bundle_id)
      .integer("pid", app.pid)
      .boolean("running", app.running)
      .boolean("frontmost", app.frontmost)
      .close();
}

void append(std::string& out, const Rect& rect) {
  ObjectWriter(out).real("x", rect.x).real("y", rect.y).real("width", rect.width).real("height", rect.height).close();
}

// Lets append_list treat strings like records. It must stay above the template's definition:
// argument-dependent lookup for std::string searches only namespace std and would not find it
// later.
void append(std::string& out, const std::string& text) { append_json_string(out, text); }

void append(std::string& out, const ElementNode& node) {
  ObjectWriter object(out);
  object.text("element_id", node.element_id).text("role", node.role);
  // Absent optionals and empty lists leave their key out, rather than writing null or `[]`. A
  // value that is present but false or empty is still written, so `enabled: false` differs from
  // unknown.
  if (node.label) object.text("label", *node.label);
  if (node.value) object.text("value", *node.value);
  if (node.enabled) object.boolean("enabled", *node.enabled);
  if (node.selected) object.boolean("selected", *node.selected);
  if (node.focused) object.boolean("focused", *node.focused);
  if (node.frame) append(object.key("frame"), *node.frame);
  if (!node.actions.empty()) append_list(object.key("actions"), node.actions);
  if (!node.children.empty()) append_list(object.key("children"), node.children);
  object.close();
}

template <class T>
void append_list(std::string& out, const std::vector<T>& items) {
  out += '[';
  for (size_t i = 0; i < items.size(); ++i) {
    if (i > 0) out += ',';
    append(out, items[i]);
  }
  out += ']';
}

template <class T>
std::string written(const T& record) {
  std::string out;
  append(out, record);
  return out;
}

}  // namespace

std::string to_json(const AppInfo& app) { return written(app); }
std::string to_json(const Rect& rect) { return written(rect); }
std::string to_json(const ElementNode& node) { return written(node); }

std::string to_json(const std::vector<AppInfo>& apps) {
  std::string out;
  append_list(out, apps);
  return out;
}

std::string to_json(const Observation& observation) {
  std::string out;
  ObjectWriter object(out);
  object.text("observation_id", observation.observation_id);
  append(object.key("app"), observation.app);
  // Unlike a node's children, this list is written even when empty, as `[]`.
  append_list(object.key("windows"), observation.windows);
  if (observation.focused_element_id) object.text("focused_element_id", *observation.focused_element_id);
  object.close();
  return out;
}

std::string to_json(const ActionResult& result) {
  std::string out;
  ObjectWriter object(out);
  if (const auto* ok = std::get_if<ActionOk>(&result)) {
    object.text("status", "ok");
    if (ok->detail) object.text("detail", *ok->detail);
  } else if (const auto* confirm = std::get_if<ActionRequiresConfirmation>(&result)) {
    object.text("status", "requires_confirmation").text("risk", confirm->risk).text("message", confirm->message);
  } else {
    object.text("status", "failed").text("message", std::get<ActionFailed>(result).message);
  }
  object.close();
  return out;
}

}  // namespace tovrel::control
