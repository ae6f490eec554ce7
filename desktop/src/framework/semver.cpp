/*
 * Parses, prints and orders semantic versions. Parsing cuts the text from the back: the build
 * metadata, then the pre-release, then three numbers between dots. Ordering compares the numbers
 * first and the pre-release identifiers last, and it relies on the parser having refused leading
 * zeros.
 */
#include "framework/semver.hpp"

#include <charconv>
#include <vector>

namespace tovrel::framework {
namespace {

// Accepts "0" but not "01". The whole part must be consumed, and a number too large for 64 bits
// gets the same message as a stray letter.
std::expected<uint64_t, std::string> parse_number(std::string_view part, std::string_view what) {
  if (part.empty()) return std::unexpected(std::string("empty ") + std::string(what) + " version number");
  if (part.size() > 1 && part[0] == '0') {
    return std::unexpected(std::string("invalid leading zero in ") + std::string(what) + " version number");
  }
  uint64_t value = 0;
  const auto [end, ec] = std::from_chars(part.data(), part.data() + part.size(), value);
  if (ec != std::errc() || end != part.data() + part.size()) {
    return std::unexpected(std::string("unexpected character in ") + std::string(what) + " version number");
  }
  return value;
}

// The loop also runs when start equals the size, so the empty identifier after a trailing dot is
// seen: "a." fails on its second round. With numeric_rules "01" is refused, as in a pre-release;
// build metadata may contain it.
bool valid_identifiers(std::string_view text, bool numeric_rules) {
  if (text.empty()) return false;
  size_t start = 0;
  while (start <= text.size()) {
    size_t end = text.find('.', start);
    if (end == std::string_view::npos) end = text.size();
    const std::string_view id = text.substr(start, end - start);
    if (id.empty()) return false;
    bool all_digits = true;
    for (char c : id) {
      const bool ok = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '-';
      if (!ok) return false;
      all_digits = all_digits && c >= '0' && c <= '9';
    }
    if (numeric_rules && all_digits && id.size() > 1 && id[0] == '0') return false;
    start = end + 1;
  }
  return true;
}

// Gives at least one part and keeps empty ones: "1.2." yields "1", "2" and "", which parse_number
// then refuses. The parts are views into text and must not outlive it.
std::vector<std::string_view> split_dots(std::string_view text) {
  std::vector<std::string_view> parts;
  size_t start = 0;
  while (true) {
    const size_t end = text.find('.', start);
    parts.push_back(text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start));
    if (end == std::string_view::npos) break;
    start = end + 1;
  }
  return parts;
}

bool is_numeric(std::string_view id) {
  for (char c : id) {
    if (c < '0' || c > '9') return false;
  }
  return !id.empty();
}

std::strong_ordering compare_pre(std::string_view a, std::string_view b) {
  if (a.empty() || b.empty()) return a.empty() <=> b.empty();  // a release sorts after its pre-releases
  const auto left = split_dots(a), right = split_dots(b);
  for (size_t i = 0; i < left.size() && i < right.size(); ++i) {
    const bool ln = is_numeric(left[i]), rn = is_numeric(right[i]);
    if (ln && rn) {
      // Without leading zeros the longer number is the larger, so "9" sorts before "10" by length
      // alone and no size of number can overflow.
      if (left[i].size() != right[i].size()) return left[i].size() <=> right[i].size();
      if (const auto c = left[i].compare(right[i]); c != 0) return c <=> 0;
    } else if (ln != rn) {
      // A numeric identifier sorts before one with letters: "1" before "alpha".
      return ln ? std::strong_ordering::less : std::strong_ordering::greater;
    } else if (const auto c = left[i].compare(right[i]); c != 0) {
      return c <=> 0;
    }
  }
  // All shared identifiers are equal, so the longer list wins: "alpha" sorts before "alpha.1".
  return left.size() <=> right.size();
}

}  // namespace

std::expected<SemVer, std::string> SemVer::parse(std::string_view text) {
  SemVer version;
  std::string_view rest = text;
  // The plus is cut first because build metadata may hold a dash: in "1.2.3+a-b" a search for the
  // dash first would find a pre-release "b".
  if (const size_t plus = rest.find('+'); plus != std::string_view::npos) {
    version.build = std::string(rest.substr(plus + 1));
    if (!valid_identifiers(version.build, false)) return std::unexpected("invalid build metadata");
    rest = rest.substr(0, plus);
  }
  // Only the first dash separates; "1.0.0-x-y" has the pre-release "x-y".
  if (const size_t dash = rest.find('-'); dash != std::string_view::npos) {
    version.pre = std::string(rest.substr(dash + 1));
    if (!valid_identifiers(version.pre, true)) return std::unexpected("invalid pre-release");
    rest = rest.substr(0, dash);
  }
  const auto parts = split_dots(rest);
  if (parts.size() != 3) return std::unexpected("expected major.minor.patch");
  const char* names[] = {"major", "minor", "patch"};
  uint64_t* fields[] = {&version.major, &version.minor, &version.patch};
  for (size_t i = 0; i < 3; ++i) {
    auto number = parse_number(parts[i], names[i]);
    if (!number) return std::unexpected(number.error());
    *fields[i] = *number;
  }
  return version;
}

// Gives back the exact text that parse accepted.
std::string SemVer::to_string() const {
  std::string text = std::to_string(major) + "." + std::to_string(minor) + "." + std::to_string(patch);
  if (!pre.empty()) text += "-" + pre;
  if (!build.empty()) text += "+" + build;
  return text;
}

// Equality is built on this, so "1.0.0+a" equals "1.0.0+b" although their texts differ.
std::strong_ordering SemVer::operator<=>(const SemVer& other) const {
  if (const auto c = major <=> other.major; c != 0) return c;
  if (const auto c = minor <=> other.minor; c != 0) return c;
  if (const auto c = patch <=> other.patch; c != 0) return c;
  return compare_pre(pre, other.pre);
}

}  // namespace tovrel::framework
