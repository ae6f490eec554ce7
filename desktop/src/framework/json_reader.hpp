#pragma once
// Reads JSON text as nlohmann's parser does (same values, same refusals), faster on long strings:
// the bridge reads every call of the page with it, and a call may carry megabytes of text.

#include <nlohmann/json.hpp>

#include <string_view>

namespace tovrel::framework {

// The value of `text`, or a discarded value (is_discarded()) when it is not one JSON value.
nlohmann::json read_json(std::string_view text);

}  // namespace tovrel::framework
