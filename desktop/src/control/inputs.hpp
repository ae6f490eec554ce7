#pragma once
// The two decoders of the desktop-control inputs: from a request body's text (the control
// interface) and from a parsed JSON value (the host commands). Both apply the same rules, so an
// operation cannot tell by which road its input came.

#include <nlohmann/json.hpp>

#include <expected>
#include <string>
#include <string_view>

#include "control/record_reader.hpp"
#include "control/records.hpp"

namespace tovrel::control {

// One of GetAppStateInput, PerformActionInput, SetValueInput, TypeTextInput, PressKeyInput.
template <class Input>
concept ControlInput = std::same_as<Input, GetAppStateInput> || std::same_as<Input, PerformActionInput> ||
    std::same_as<Input, SetValueInput> || std::same_as<Input, TypeTextInput> || std::same_as<Input, PressKeyInput>;

// Walks the entries in the order written; repeated keys are refused; refusals carry the entry's
// key as location where they arose inside a value, and the line and column.
template <ControlInput Input>
std::expected<Input, Refusal> decode_input_text(std::string_view body);

// Walks the entries in ascending key order; the refusal is the reader's message alone.
template <ControlInput Input>
std::expected<Input, std::string> decode_input_value(const nlohmann::json& value);

}  // namespace tovrel::control
