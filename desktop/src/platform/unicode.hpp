#pragma once
// Unicode operations on UTF-8 text that the host tools need for names and patterns.

#include <string>
#include <string_view>

namespace tovrel::platform {

// Lower-cases with the full Unicode case mapping (one character may become several). Invalid
// UTF-8 is first replaced by U+FFFD.
std::string to_lower_full(std::string_view text);

// The text without Unicode White_Space characters at either end.
std::string_view trim_white_space(std::string_view text);

// The text split into code points; invalid sequences become U+FFFD.
std::u32string code_points(std::string_view text);

}  // namespace tovrel::platform
