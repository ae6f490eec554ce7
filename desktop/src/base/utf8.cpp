/*
 * Checks, repairs and produces UTF-8, and decodes percent escapes. valid_sequence_length is the
 * single test of what counts as valid: first_invalid_utf8 uses it to find a fault, and utf8_lossy
 * to choose between copying a sequence and replacing it. For a replacement, invalid_prefix_length
 * decides how many bytes one U+FFFD stands for. Its bounds for the second byte must stay the same
 * as those of valid_sequence_length.
 */
#include "base/utf8.hpp"

#include <cstdint>
#include <cstring>

namespace tovrel {
namespace {

// The top bit of each of eight bytes; ASCII bytes have none of them set.
constexpr uint64_t kHighBits = 0x8080808080808080ull;

// Length of the valid UTF-8 sequence starting at bytes[i], or 0 when it is invalid.
size_t valid_sequence_length(std::string_view bytes, size_t i) {
  const auto byte = [&](size_t k) { return static_cast<uint8_t>(bytes[k]); };
  const uint8_t lead = byte(i);
  if (lead < 0x80) return 1;
  size_t length;
  // Bounds for the second byte, narrowed for four lead bytes: 0xe0 and 0xf0 would otherwise admit
  // overlong forms, 0xed surrogates, and 0xf4 code points above U+10FFFF.
  uint8_t low = 0x80, high = 0xbf;
  if (lead >= 0xc2 && lead <= 0xdf) {
    length = 2;
  } else if (lead >= 0xe0 && lead <= 0xef) {
    length = 3;
    if (lead == 0xe0) low = 0xa0;
    if (lead == 0xed) high = 0x9f;
  } else if (lead >= 0xf0 && lead <= 0xf4) {
    length = 4;
    if (lead == 0xf0) low = 0x90;
    if (lead == 0xf4) high = 0x8f;
  } else {
    // 0x80 to 0xbf only continue a sequence, 0xc0 and 0xc1 could only start overlong forms, and
    // 0xf5 and above lie beyond Unicode.
    return 0;
  }
  // A sequence cut off by the end of the text is invalid. This must come before the reads below,
  // which would run past the end.
  if (i + length > bytes.size()) return 0;
  if (byte(i + 1) < low || byte(i + 1) > high) return 0;
  for (size_t k = 2; k < length; ++k) {
    if (byte(i + k) < 0x80 || byte(i + k) > 0xbf) return 0;
  }
  return length;
}

// How many bytes of an invalid sequence form one maximal prefix (replaced by one U+FFFD).
size_t invalid_prefix_length(std::string_view bytes, size_t i) {
  const uint8_t lead = static_cast<uint8_t>(bytes[i]);
  size_t expected = lead >= 0xf0 && lead <= 0xf4   ? 4
                    : lead >= 0xe0 && lead <= 0xef ? 3
                    : lead >= 0xc2 && lead <= 0xdf ? 2
                                                   : 1;
  // Starts at 1 so that the caller always moves forward. In e2 82 41 the prefix is two bytes long
  // and 41 survives; in ed a0 80 the second byte is out of bounds, so each of the three bytes is
  // replaced by itself.
  size_t length = 1;
  while (length < expected && i + length < bytes.size()) {
    // Check that bytes[i .. i+length] is still a valid prefix.
    const uint8_t next = static_cast<uint8_t>(bytes[i + length]);
    uint8_t low = 0x80, high = 0xbf;
    if (length == 1) {
      if (lead == 0xe0) low = 0xa0;
      if (lead == 0xed) high = 0x9f;
      if (lead == 0xf0) low = 0x90;
      if (lead == 0xf4) high = 0x8f;
    }
    if (next < low || next > high) break;
    ++length;
  }
  return length;
}

int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

std::string utf8_lossy(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  size_t i = 0;
  while (i < bytes.size()) {
    if (const size_t length = valid_sequence_length(bytes, i)) {
      out.append(bytes.substr(i, length));
      i += length;
    } else {
      out += "\xEF\xBF\xBD";
      i += invalid_prefix_length(bytes, i);
    }
  }
  return out;
}

size_t first_invalid_utf8(std::string_view bytes) {
  for (size_t i = 0; i < bytes.size();) {
    // Runs of ASCII, the bulk of most text, are checked eight bytes at a time.
    if (i + 8 <= bytes.size()) {
      uint64_t word;
      // memcpy, because the position need not be aligned for a 64-bit read. Byte order does not
      // matter, as the mask is the same in each byte.
      std::memcpy(&word, bytes.data() + i, 8);
      if ((word & kHighBits) == 0) {
        i += 8;
        continue;
      }
    }
    const size_t length = valid_sequence_length(bytes, i);
    if (length == 0) return i;
    i += length;
  }
  return std::string_view::npos;
}

bool is_valid_utf8(std::string_view bytes) { return first_invalid_utf8(bytes) == std::string_view::npos; }

void append_utf8(std::string& out, uint32_t code) {
  if (code < 0x80) {
    out += static_cast<char>(code);
  } else if (code < 0x800) {
    out += static_cast<char>(0xc0 | (code >> 6));
    out += static_cast<char>(0x80 | (code & 0x3f));
  } else if (code < 0x10000) {
    // Four, six and six bits: U+20AC becomes e2 82 ac.
    out += static_cast<char>(0xe0 | (code >> 12));
    out += static_cast<char>(0x80 | ((code >> 6) & 0x3f));
    out += static_cast<char>(0x80 | (code & 0x3f));
  } else {
    out += static_cast<char>(0xf0 | (code >> 18));
    out += static_cast<char>(0x80 | ((code >> 12) & 0x3f));
    out += static_cast<char>(0x80 | ((code >> 6) & 0x3f));
    out += static_cast<char>(0x80 | (code & 0x3f));
  }
}

std::string percent_decode(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    // Both digits must lie inside the text, so "%41" is decoded but a trailing "%4" is copied as
    // it stands.
    if (text[i] == '%' && i + 2 < text.size()) {
      const int high = hex_value(text[i + 1]), low = hex_value(text[i + 2]);
      if (high >= 0 && low >= 0) {
        // The result is a raw byte: "%ff" gives 0xff, so the decoded text need not be valid UTF-8.
        // A plus sign is not turned into a space.
        out += static_cast<char>(high * 16 + low);
        i += 2;
        continue;
      }
    }
    out += text[i];
  }
  return out;
}

}  // namespace tovrel
