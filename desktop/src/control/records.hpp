#pragma once
// The desktop-control records: the inputs that name a target application and what to do there,
// and the results that the operations give back.

#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace tovrel::control {

// The target application. Its key `app` stands in each input object itself, beside the input's
// own keys, so every input below carries it as its first field.
struct AppRef {
  std::string app;
};

struct GetAppStateInput {
  std::string app;
  std::optional<bool> include_ax_tree;
  std::optional<uint32_t> max_depth;
};

struct PerformActionInput {
  std::string app;
  std::string element_id;
  std::string action;
  bool confirm = false;
};

struct SetValueInput {
  std::string app;
  std::string element_id;
  std::string value;
  bool confirm = false;
};

struct TypeTextInput {
  std::string app;
  std::string text;
};

struct PressKeyInput {
  std::string app;
  std::string key;
};

struct AppInfo {
  std::string name;
  std::string bundle_id;
  int32_t pid = 0;
  bool running = false;
  bool frontmost = false;
};

struct Rect {
  double x = 0;
  double y = 0;
  double width = 0;
  double height = 0;
};

struct ElementNode {
  std::string element_id;
  std::string role;
  std::optional<std::string> label;
  std::optional<std::string> value;
  std::optional<bool> enabled;
  std::optional<bool> selected;
  std::optional<bool> focused;
  std::optional<Rect> frame;
  std::vector<std::string> actions;
  std::vector<ElementNode> children;
};

struct Observation {
  std::string observation_id;
  AppInfo app;
  std::vector<ElementNode> windows;
  std::optional<std::string> focused_element_id;
};

// The three outcomes of an action, told apart by `status` when written.
struct ActionOk {
  std::optional<std::string> detail;
};
struct ActionRequiresConfirmation {
  std::string risk;
  std::string message;
};
struct ActionFailed {
  std::string message;
};
using ActionResult = std::variant<ActionOk, ActionRequiresConfirmation, ActionFailed>;

}  // namespace tovrel::control
