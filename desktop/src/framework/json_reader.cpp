#include "framework/json_reader.hpp"

#include <cstdint>
#include <string>

#include "base/json_string.hpp"

namespace tovrel::framework {
namespace {

using nlohmann::json;

// Nesting deeper than this is left to the library, whose parser keeps its own stack.
constexpr int kMaxDepth = 256;

// A strict reader that gives up (answers false) on anything it does not take, including valid
// text it leaves to the library; the caller then asks the library, so answers never differ.
class Reader {
 public:
  explicit Reader(std::string_view text) : text_(text) {}

  bool document(json& out) {
    skip_space();
    if (!value(out, 0)) return false;
    skip_space();
    return at_ == text_.size();
  }

 private:
  void skip_space() {
    while (at_ < text_.size() &&
           (text_[at_] == ' ' || text_[at_] == '\t' || text_[at_] == '\n' || text_[at_] == '\r')) {
      ++at_;
    }
  }

  bool literal(std::string_view word) {
    if (text_.substr(at_, word.size()) != word) return false;
    at_ += word.size();
    return true;
  }

  bool value(json& out, int depth) {
    if (at_ >= text_.size() || depth > kMaxDepth) return false;
    switch (text_[at_]) {
      case '{':
        return object(out, depth);
      case '[':
        return array(out, depth);
      case '"': {
        std::string text;
        if (!string(text)) return false;
        out = std::move(text);
        return true;
      }
      case 't':
        out = true;
        return literal("true");
      case 'f':
        out = false;
        return literal("false");
      case 'n':
        out = nullptr;
        return literal("null");
      default:
        return number(out);
    }
  }

  bool object(json& out, int depth) {
    ++at_;
    out = json::object();
    auto& members = out.get_ref<json::object_t&>();
    skip_space();
    if (at_ < text_.size() && text_[at_] == '}') {
      ++at_;
      return true;
    }
    while (true) {
      skip_space();
      std::string key;
      if (at_ >= text_.size() || text_[at_] != '"' || !string(key)) return false;
      skip_space();
      if (at_ >= text_.size() || text_[at_] != ':') return false;
      ++at_;
      skip_space();
      json member;
      if (!value(member, depth + 1)) return false;
      // A repeated key keeps its last value, as the library does.
      members.insert_or_assign(std::move(key), std::move(member));
      skip_space();
      if (at_ >= text_.size()) return false;
      if (text_[at_++] == '}') return true;
      if (text_[at_ - 1] != ',') return false;
    }
  }

  bool array(json& out, int depth) {
    ++at_;
    out = json::array();
    auto& items = out.get_ref<json::array_t&>();
    skip_space();
    if (at_ < text_.size() && text_[at_] == ']') {
      ++at_;
      return true;
    }
    while (true) {
      skip_space();
      if (!value(items.emplace_back(), depth + 1)) return false;
      skip_space();
      if (at_ >= text_.size()) return false;
      if (text_[at_++] == ']') return true;
      if (text_[at_ - 1] != ',') return false;
    }
  }

  // Numbers are short: their spelling is checked here and their value left to the library, which
  // decides between signed, unsigned and floating point.
  bool number(json& out) {
    const size_t start = at_;
    const auto digit = [&] { return at_ < text_.size() && text_[at_] >= '0' && text_[at_] <= '9'; };
    if (at_ < text_.size() && text_[at_] == '-') ++at_;
    if (!digit()) return false;
    if (text_[at_] == '0') {
      ++at_;
    } else {
      while (digit()) ++at_;
    }
    if (at_ < text_.size() && text_[at_] == '.') {
      ++at_;
      if (!digit()) return false;
      while (digit()) ++at_;
    }
    if (at_ < text_.size() && (text_[at_] == 'e' || text_[at_] == 'E')) {
      ++at_;
      if (at_ < text_.size() && (text_[at_] == '+' || text_[at_] == '-')) ++at_;
      if (!digit()) return false;
      while (digit()) ++at_;
    }
    out = json::parse(text_.substr(start, at_ - start), nullptr, false);
    return !out.is_discarded();
  }

  bool string(std::string& out) { return read_json_string(text_, at_, out).empty(); }

  std::string_view text_;
  size_t at_ = 0;
};

}  // namespace

json read_json(std::string_view text) {
  json out;
  if (Reader(text).document(out)) return out;
  return json::parse(text, nullptr, false);
}

}  // namespace tovrel::framework
