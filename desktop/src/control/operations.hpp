#pragma once
// The six desktop-control operations. Each takes its input by value and gives its result record
// or one error text, the whole message for the caller. This platform implements none of them.

#include <expected>
#include <memory>
#include <string>
#include <vector>

#include "control/records.hpp"

namespace tovrel::control {

template <class T>
using Outcome = std::expected<T, std::string>;

class ControlOperations {
 public:
  virtual ~ControlOperations() = default;
  virtual Outcome<std::vector<AppInfo>> list_apps() = 0;
  virtual Outcome<Observation> get_app_state(GetAppStateInput input) = 0;
  virtual Outcome<ActionResult> perform_action(PerformActionInput input) = 0;
  virtual Outcome<ActionResult> set_value(SetValueInput input) = 0;
  virtual Outcome<ActionResult> type_text(TypeTextInput input) = 0;
  virtual Outcome<ActionResult> press_key(PressKeyInput input) = 0;
};

// This platform's operations: each answers "control: {name} not implemented on this platform".
std::shared_ptr<ControlOperations> platform_operations();

// The platform's operations as plain functions, for the host commands.
Outcome<std::vector<AppInfo>> list_apps();
Outcome<Observation> get_app_state(GetAppStateInput input);
Outcome<ActionResult> perform_action(PerformActionInput input);
Outcome<ActionResult> set_value(SetValueInput input);
Outcome<ActionResult> type_text(TypeTextInput input);
Outcome<ActionResult> press_key(PressKeyInput input);

}  // namespace tovrel::control
