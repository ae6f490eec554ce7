#pragma once

#include <string>
#include <string_view>

namespace tovrel {

// Appends the text as a JSON string: quotation mark and backslash escaped, the short escapes
// for \b \t \n \f \r, other control characters as \u00xx, everything else unchanged. The runs
// between escapes are copied whole, so megabytes of text cost little more than a copy.
void append_json_string(std::string& out, std::string_view text);

// The character that a JSON short escape stands for ('n' -> line feed; also '"', '\\', '/', 'b',
// 'f', 'r', 't'), or 0 for any other letter.
char json_short_escape(char letter);

}  // namespace tovrel
