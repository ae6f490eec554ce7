// Answers of the page bridge: the id and success flag ahead of JSON that must read exactly as the
// library's own compact dump, also for text the bridge writes by its faster road.
#include <gtest/gtest.h>

#include <limits>
#include <string>

#include "framework/bridge.hpp"

namespace tovrel {
namespace {

using nlohmann::ordered_json;

TEST(BridgeAnswer, JsonReadsAsTheLibraryWritesIt) {
  std::string controls;
  for (int c = 0; c < 0x20; ++c) controls += static_cast<char>(c);
  const std::string ascii_run = "0123456789abcdef";  // eight-byte words, then the odd byte
  struct Case {
    const char* name;
    ordered_json value;
  };
  const Case cases[] = {
      {"scalars", ordered_json::array({nullptr, true, false, 0, -7, 18446744073709551615ull, 0.1, 1e300, -0.0,
                                       std::numeric_limits<double>::quiet_NaN()})},
      {"records keep their key order", ordered_json{{"z", 1}, {"a", ordered_json::array({1, "two"})}, {"m", {}}}},
      {"empty containers", ordered_json{{"o", ordered_json::object()}, {"a", ordered_json::array()}, {"s", ""}}},
      {"control characters", controls + "\"\\/\x7f"},
      {"escapes at word edges", ascii_run + "\n" + ascii_run.substr(0, 7) + "\"" + ascii_run},
      {"multi-byte text", "ä ✓ 😀 \u2028 \uFEFF end"},
      {"lone continuation byte", ascii_run + "\x80" + ascii_run},
      {"overlong forms", std::string("\xC0\xAF \xE0\x80\xAF \xF0\x80\x80\xAF")},
      {"surrogate", std::string("a\xED\xA0\x80z")},
      {"past U+10FFFF", std::string("\xF4\x90\x80\x80 \xF5\x80\x80\x80 \xFF")},
      {"cut short at the end", ascii_run + "\xE2\x82"},
      {"ill-formed key", ordered_json{{std::string("k\xC3"), "v"}, {"ok", std::string("\xE2\x9C\x93")}}},
      {"large text", std::string(3 << 20, 'x') + "\t" + std::string(1 << 20, 'y')},
  };
  for (const auto& c : cases) {
    const std::string library = c.value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    EXPECT_EQ(framework::detail::answer_text("41", true, c.value), "41 1" + library) << c.name;
  }
  EXPECT_EQ(framework::detail::answer_text("7", false, "Command nope not found"), R"(7 0"Command nope not found")");
}

}  // namespace
}  // namespace tovrel
