#pragma once
// The command dispatcher: the host's own commands, as the page calls them through the bridge.

#include <expected>
#include <string>

#include <nlohmann/json.hpp>

#include "framework/app.hpp"

namespace tovrel {

// Answers a call of one of the host's commands. Reports false, leaving the call unanswered, for
// a name it does not know; the framework then refuses it with "Command {name} not found". A
// task command is moved onto the runtime and answered there; every other command is answered
// before this returns.
bool handle_invoke(framework::Invoke& call, framework::AppHandle& app);

// The same, for callers that hand the call over by value.
bool handle_invoke_once(framework::Invoke call, framework::AppHandle app);

// True only while TOVREL_UPDATE_AUTO is exactly "1"; read at every call.
bool update_auto_install();

}  // namespace tovrel
