/*
 * Writes and reads JSON strings, appending to a string that the caller owns. Both directions look
 * for the next byte that needs attention and copy everything before it in one piece. The reader
 * takes escapes apart with json_short_escape and read_hex4, joins surrogate pairs and passes the
 * code point to append_utf8. On a fault, whatever was decoded before it stays in the output.
 */
#include "base/json_string.hpp"

#include <cstdint>

#include "base/utf8.hpp"

namespace tovrel {

void append_json_string(std::string& out, std::string_view text) {
  static constexpr char kHex[] = "0123456789abcdef";
  out += '"';
  // Start of the bytes not yet copied. For a"b the quotation mark at index 1 flushes "a" and moves
  // run to 2, and the append after the loop adds "b".
  size_t run = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    const auto byte = static_cast<unsigned char>(text[i]);
    // The cast to unsigned keeps bytes from 0x80 up out of the control range, so multi-byte
    // characters pass unchanged. They are not checked for valid UTF-8 here.
    if (byte >= 0x20 && byte != '"' && byte != '\\') continue;
    out.append(text, run, i - run);
    run = i + 1;
    switch (byte) {
      case '"':
        out += "\\\"";
        break;
      case '\\':
        out += "\\\\";
        break;
      case '\b':
        out += "\\b";
        break;
      case '\t':
        out += "\\t";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\f':
        out += "\\f";
        break;
      case '\r':
        out += "\\r";
        break;
      default:
        out += "\\u00";
        out += kHex[byte >> 4];
        out += kHex[byte & 0xf];
    }
  }
  out.append(text, run);
  out += '"';
}

char json_short_escape(char letter) {
  switch (letter) {
    case '"':
    case '\\':
    case '/':
      return letter;
    case 'b':
      return '\b';
    case 'f':
      return '\f';
    case 'n':
      return '\n';
    case 'r':
      return '\r';
    case 't':
      return '\t';
    default:
      // Zero can mean "no short escape" because none of them stands for the NUL character.
      return 0;
  }
}

namespace {

// Both markers are negative and so cannot be mistaken for a value, which lies between 0 and
// 0xffff.
constexpr int kNotHex = -1;
constexpr int kHexCutShort = -2;

// The value of four hex digits at text[pos], moving pos past them; kNotHex at the first byte that
// is not one (pos just past it), kHexCutShort when the text ends first.
int read_hex4(std::string_view text, size_t& pos) {
  int code = 0;
  for (int i = 0; i < 4; ++i) {
    if (pos >= text.size()) return kHexCutShort;
    const char c = text[pos++];
    code <<= 4;
    if (c >= '0' && c <= '9') {
      code |= c - '0';
    } else if (c >= 'a' && c <= 'f') {
      code |= c - 'a' + 10;
    } else if (c >= 'A' && c <= 'F') {
      code |= c - 'A' + 10;
    } else {
      return kNotHex;
    }
  }
  return code;
}

constexpr std::string_view kEndOfText = "EOF while parsing a string";
constexpr std::string_view kLoneSurrogate = "lone leading surrogate in hex escape";

}  // namespace

std::string_view read_json_string(std::string_view text, size_t& pos, std::string& out) {
  // Skips the opening quotation mark without looking at it; the caller must have found it.
  ++pos;
  while (true) {
    const size_t run = pos;
    while (pos < text.size()) {
      const auto c = static_cast<unsigned char>(text[pos]);
      if (c < 0x20 || c == '"' || c == '\\') break;
      ++pos;
    }
    // A run ends before a quotation mark, a backslash or a control character, none of which can
    // continue a multi-byte character, so each run must be well-formed by itself.
    const std::string_view raw = text.substr(run, pos - run);
    // The offset counts from the start of the run, so run is added to get a position in the whole
    // text.
    if (const size_t bad = first_invalid_utf8(raw); bad != std::string_view::npos) {
      pos = run + bad + 1;
      return "invalid unicode code point";
    }
    out.append(raw);
    if (pos >= text.size()) return kEndOfText;
    const auto c = static_cast<unsigned char>(text[pos++]);
    if (c == '"') return {};
    if (c < 0x20) return "control character (\\u0000-\\u001F) found while parsing a string";
    if (pos >= text.size()) return kEndOfText;
    // The quotation mark and the control characters are dealt with, so the byte before this one
    // was a backslash.
    const char letter = text[pos++];
    if (const char decoded = json_short_escape(letter)) {
      out += decoded;
      continue;
    }
    if (letter != 'u') return "invalid escape";
    int code = read_hex4(text, pos);
    if (code < 0) return code == kHexCutShort ? kEndOfText : "invalid escape";
    // A low surrogate may only follow a high one, so it is refused when it comes first.
    if (code >= 0xdc00 && code <= 0xdfff) return kLoneSurrogate;
    if (code >= 0xd800 && code <= 0xdbff) {
      if (pos + 1 >= text.size()) return kEndOfText;
      if (text[pos] != '\\' || text[pos + 1] != 'u') return "unexpected end of hex escape";
      pos += 2;
      const int low = read_hex4(text, pos);
      if (low < 0) return low == kHexCutShort ? kEndOfText : "invalid escape";
      if (low < 0xdc00 || low > 0xdfff) return kLoneSurrogate;
      code = 0x10000 + ((code - 0xd800) << 10) + (low - 0xdc00);
    }
    append_utf8(out, static_cast<uint32_t>(code));
  }
}

}  // namespace tovrel
