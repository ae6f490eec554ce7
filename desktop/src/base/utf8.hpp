#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace tovrel {

// Returns the bytes as UTF-8 text, each maximal invalid sequence replaced by U+FFFD.
std::string utf8_lossy(std::string_view bytes);

bool is_valid_utf8(std::string_view bytes);

// The offset of the first byte that does not start a valid UTF-8 sequence, or npos when every
// byte does.
size_t first_invalid_utf8(std::string_view bytes);

// Appends the UTF-8 bytes of a code point (at most U+10FFFF, not a surrogate).
void append_utf8(std::string& out, uint32_t code);

// Decodes %XX escapes; a "%" not followed by two hex digits stays as it is.
std::string percent_decode(std::string_view text);

}  // namespace tovrel
