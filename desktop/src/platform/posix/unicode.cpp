/*
 * Lowercases, trims and decodes UTF-8 text with ICU's Unicode data. Lowercasing passes through
 * UTF-16 in buffers sized for the worst case, while trimming and decoding step through the bytes
 * directly and tolerate malformed input.
 */
#include "platform/unicode.hpp"

#include <unicode/uchar.h>
#include <unicode/ustring.h>
#include <unicode/utf8.h>

#include <algorithm>
#include <vector>

#include "base/utf8.hpp"

namespace tovrel::platform {
namespace {

// The cast is needed because char may be signed, and a byte such as 0xC3 would then be negative
// and pass as ASCII.
bool is_ascii(std::string_view text) {
  return std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

}  // namespace

std::string to_lower_full(std::string_view text) {
  // Plain ASCII is by far the common case for file names; it needs no tables.
  if (is_ascii(text)) {
    std::string out(text);
    for (char& c : out) {
      if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return out;
  }
  const std::string valid = utf8_lossy(text);
  UErrorCode status = U_ZERO_ERROR;
  // UTF-16 never needs more units than UTF-8 has bytes: "é" is two bytes but one unit.
  std::vector<UChar> utf16(valid.size() + 1);
  int32_t utf16_length = 0;
  u_strFromUTF8(utf16.data(), static_cast<int32_t>(utf16.size()), &utf16_length, valid.data(),
                static_cast<int32_t>(valid.size()), &status);
  // A failed conversion here or below gives back the text with its case unchanged.
  if (U_FAILURE(status)) return valid;

  // Full mappings can grow the text (up to three units per unit).
  std::vector<UChar> lowered(static_cast<size_t>(utf16_length) * 3 + 1);
  status = U_ZERO_ERROR;
  const int32_t lowered_length =
      u_strToLower(lowered.data(), static_cast<int32_t>(lowered.size()), utf16.data(), utf16_length, "", &status);
  if (U_FAILURE(status)) return valid;

  // One unit takes at most three bytes in UTF-8; a surrogate pair takes four for two units.
  std::string out(static_cast<size_t>(lowered_length) * 3 + 1, '\0');
  int32_t out_length = 0;
  // ICU calls do nothing when the status already holds a failure, so each starts from a fresh one.
  status = U_ZERO_ERROR;
  u_strToUTF8(out.data(), static_cast<int32_t>(out.size()), &out_length, lowered.data(), lowered_length, &status);
  if (U_FAILURE(status)) return valid;
  out.resize(static_cast<size_t>(out_length));
  return out;
}

// The result points into the caller's text and lives no longer than it. A malformed sequence
// counts as content and stops the trimming on its side.
std::string_view trim_white_space(std::string_view text) {
  const auto* bytes = reinterpret_cast<const uint8_t*>(text.data());
  const auto length = static_cast<int32_t>(text.size());
  int32_t start = 0;
  while (start < length) {
    int32_t next = start;
    UChar32 c;
    U8_NEXT(bytes, next, length, c);
    if (c < 0 || !u_isUWhiteSpace(c)) break;
    start = next;
  }
  int32_t end = length;
  // Stopping at start keeps the backward scan within what the first loop left; text of white space
  // alone becomes empty.
  while (end > start) {
    int32_t previous = end;
    UChar32 c;
    U8_PREV(bytes, start, previous, c);
    if (c < 0 || !u_isUWhiteSpace(c)) break;
    end = previous;
  }
  return text.substr(static_cast<size_t>(start), static_cast<size_t>(end - start));
}

std::u32string code_points(std::string_view text) {
  std::u32string out;
  out.reserve(text.size());
  const auto* bytes = reinterpret_cast<const uint8_t*>(text.data());
  const auto length = static_cast<int32_t>(text.size());
  for (int32_t i = 0; i < length;) {
    UChar32 c;
    U8_NEXT(bytes, i, length, c);
    // A malformed sequence yields U+FFFD instead of being dropped.
    out.push_back(c < 0 ? U'\uFFFD' : static_cast<char32_t>(c));
  }
  return out;
}

}  // namespace tovrel::platform
