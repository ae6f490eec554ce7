/*
 * Answers each desktop-control operation with a fixed error text. The free functions forward to
 * the object from platform_operations, so a caller gets the same result through them as through
 * the interface.
 */
#include "control/operations.hpp"

namespace tovrel::control {
namespace {

// std::unexpected converts to an Outcome of any result type, so one helper serves all six
// operations; "set_value" gives "control: set_value not implemented on this platform".
std::unexpected<std::string> not_implemented(std::string_view operation) {
  return std::unexpected("control: " + std::string(operation) + " not implemented on this platform");
}

class UnsupportedOperations final : public ControlOperations {
 public:
  Outcome<std::vector<AppInfo>> list_apps() override { return not_implemented("list_apps"); }
  Outcome<Observation> get_app_state(GetAppStateInput) override { return not_implemented("get_app_state"); }
  Outcome<ActionResult> perform_action(PerformActionInput) override { return not_implemented("perform_action"); }
  Outcome<ActionResult> set_value(SetValueInput) override { return not_implemented("set_value"); }
  Outcome<ActionResult> type_text(TypeTextInput) override { return not_implemented("type_text"); }
  Outcome<ActionResult> press_key(PressKeyInput) override { return not_implemented("press_key"); }
};

}  // namespace

std::shared_ptr<ControlOperations> platform_operations() {
  // Created on the first call, which the language makes thread-safe, and shared by all callers
  // afterwards. The object has no state, so concurrent calls need no lock.
  static const auto operations = std::make_shared<UnsupportedOperations>();
  return operations;
}

Outcome<std::vector<AppInfo>> list_apps() { return platform_operations()->list_apps(); }
Outcome<Observation> get_app_state(GetAppStateInput input) {
  return platform_operations()->get_app_state(std::move(input));
}
Outcome<ActionResult> perform_action(PerformActionInput input) {
  return platform_operations()->perform_action(std::move(input));
}
Outcome<ActionResult> set_value(SetValueInput input) { return platform_operations()->set_value(std::move(input)); }
Outcome<ActionResult> type_text(TypeTextInput input) { return platform_operations()->type_text(std::move(input)); }
Outcome<ActionResult> press_key(PressKeyInput input) { return platform_operations()->press_key(std::move(input)); }

}  // namespace tovrel::control
