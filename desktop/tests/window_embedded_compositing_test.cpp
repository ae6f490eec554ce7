// Under Xvfb OpenGL is Mesa's software rasteriser: the host composites without acceleration, says
// so in one line, and the heavy parts of the page still reach the window: the scene's tiles, a
// cell's frame, the meeting bar, drawn icons and typeset math.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <nlohmann/json.hpp>
#include <thread>

#include "app/app_config.hpp"
#include "app/run.hpp"
#include "framework/compositing.hpp"
#include "framework/detail.hpp"
#include "support/dev_service.hpp"
#include "support/window_harness.hpp"

const tovrel::framework::AssetTable& tovrel_embedded_assets();

namespace tovrel {
namespace {

using namespace std::chrono_literals;
using nlohmann::json;

// The share of a box's pixels that differ from its commonest colour: 0 for a blank box.
double drawn_share(const std::vector<std::array<int, 3>>& pixels) {
  if (pixels.empty()) return 0;
  std::map<std::array<int, 3>, int> counts;
  for (const auto& p : pixels) ++counts[p];
  const auto ground = std::ranges::max_element(counts, {}, [](const auto& entry) { return entry.second; })->first;
  const auto differs = std::ranges::count_if(pixels, [&](const auto& p) {
    return std::abs(p[0] - ground[0]) + std::abs(p[1] - ground[1]) + std::abs(p[2] - ground[2]) > 24;
  });
  return static_cast<double>(differs) / static_cast<double>(pixels.size());
}

// What the window shows in the box of the first element matching `selector`, scrolled into view:
// the drawn share, or -1 when the element has no box on screen.
double drawn_share_of(framework::AppHandle& app, const std::string& selector) {
  const auto box =
      test::eval_js(app, "const e = document.querySelector(" + json(selector).dump() +
                             "); if (!e) return null; e.scrollIntoView({ block: 'center' });"
                             "await new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r)));"
                             "const r = e.getBoundingClientRect(); return [Math.floor(r.left), "
                             "Math.floor(r.top), Math.floor(Math.min(r.width, innerWidth - r.left)), "
                             "Math.floor(Math.min(r.height, innerHeight - r.top))];");
  if (!box || *box == "null") return -1;
  const auto [x, y, width, height] = json::parse(*box).get<std::array<int, 4>>();
  if (x < 0 || y < 0 || width < 8 || height < 8) return -1;
  return drawn_share(test::window_pixels(app, x, y, width, height));
}

TEST(EmbeddedCompositingWindow, SoftwareOpenGLTurnsAcceleratedCompositingOffAndThePageStillDraws) {
  test::OwnAppData app_data;
  test::ScopedEnv unforced(std::string(framework::kCompositingVariable), nullptr);
  test::DevService service;
  ASSERT_TRUE(service.ready()) << "dev-service did not start";
  service.post(
      "/__test/agent",
      json{{"turns", json::array({json{{"steps", json::array({json{{"text", "The area is $\\pi r^2$."}}})}}})}});

  testing::internal::CaptureStderr();
  test::run_window_app(
      application_builder(std::make_shared<PendingUpdate>()), generated_context(tovrel_embedded_assets()),
      [&](framework::AppHandle& app) {
        const std::string token = service.post("/__test/token", json::object())["token"];
        // A scene without a running job, whose panel would open over the tiles.
        ASSERT_TRUE(test::open_signed_in(app, service.base(), token, "acme/website"));
        // A note's tile and the table's framed page, once the frame has loaded its page.
        const std::string note = ".scene-pane [data-cell-slot=\"ast_site_outline\"]";
        const std::string frame = ".scene-pane [data-cell-slot=\"ast_site_pages\"] iframe";
        ASSERT_TRUE(test::wait_for_js(app, "!!document.querySelector(" + json(frame).dump() + ")", 60s))
            << test::eval_js(app, "return document.body.innerText;").value_or("?");
        double note_share = -1, frame_share = -1;
        test::eventually(
            [&] {
              note_share = drawn_share_of(app, note);
              frame_share = drawn_share_of(app, frame);
              return note_share > 0.01 && frame_share > 0.01;
            },
            30s);
        EXPECT_GT(note_share, 0.01) << "the note's tile is blank in the window";
        EXPECT_GT(frame_share, 0.01) << "the table's frame is blank in the window";

        // A scene with a meeting: its bar, and the scene's icon drawn from the symbol table.
        ASSERT_TRUE(test::open_signed_in(app, service.base(), token, "studio/sketches"));
        const std::string bar = "[role=region][aria-label=\"Live meeting\"]";
        ASSERT_TRUE(test::wait_for_js(app, "!!document.querySelector(" + json(bar).dump() + ")", 60s));
        double bar_share = -1, icon_share = -1;
        test::eventually(
            [&] {
              bar_share = drawn_share_of(app, bar);
              icon_share = drawn_share_of(app, ".scene-icon svg");
              return bar_share > 0.01 && icon_share > 0.05;
            },
            30s);
        EXPECT_GT(bar_share, 0.01) << "the meeting bar is blank in the window";
        EXPECT_GT(icon_share, 0.05) << "the scene's drawn icon is blank in the window";

        ASSERT_TRUE(test::open_signed_in(app, service.base(), token, "index.html?v2chat=scn_launch"));
        ASSERT_TRUE(test::wait_for_js(app, "document.querySelector('.tovrel-chat-input') !== null", 30s));
        ASSERT_TRUE(test::fill_message_box(app, "how large is the circle?"));
        ASSERT_TRUE(test::eval_js(app, "document.querySelector('.tovrel-chat-send').click(); return true;"));
        ASSERT_TRUE(test::wait_for_js(app, "!!document.querySelector('.katex .katex-html')", 30s))
            << test::eval_js(app, "return document.body.innerText;").value_or("?");
        double math_share = -1;
        test::eventually(
            [&] {
              math_share = drawn_share_of(app, ".katex .katex-html");
              return math_share > 0.05;
            },
            20s);
        EXPECT_GT(math_share, 0.05) << "the typeset math is blank in the window";
      },
      180s);
  const std::string log = testing::internal::GetCapturedStderr();

  std::vector<std::string> lines;
  for (size_t start = 0; start < log.size();) {
    const size_t end = std::min(log.find('\n', start), log.size());
    if (log.compare(start, 22, "[webview] compositing ") == 0) lines.push_back(log.substr(start, end - start));
    start = end + 1;
  }
  ASSERT_EQ(lines.size(), 1u) << log;
  EXPECT_TRUE(lines[0].starts_with("[webview] compositing without acceleration: ")) << lines[0];
  EXPECT_NE(lines[0].find("software rasteriser"), std::string::npos) << lines[0];
}

}  // namespace
}  // namespace tovrel
