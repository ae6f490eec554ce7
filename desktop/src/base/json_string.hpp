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

// Reads the JSON string whose opening quotation mark is at text[pos] and appends its value to
// `out`. On success `pos` is just past the closing quotation mark and the answer is empty; on a
// fault `pos` is just past the byte at fault (at the end of the text when the text ended) and the
// answer says what was wrong, in the words of the control records' refusals. The runs between
// escapes are checked and copied whole, so megabytes of text cost little more than a copy.
std::string_view read_json_string(std::string_view text, size_t& pos, std::string& out);

}  // namespace tovrel
