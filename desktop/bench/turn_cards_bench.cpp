// Figures for a turn that touches 60 cells ("many-cells") in the real window against dev-service:
// frame intervals while the row of cards works and while the pile opens into the grid, the
// longest task, layout, card elements put into the page again after their first insertion (a
// reorder should only move them) and widget requests; with and without reduced motion, against
// the 16.7 ms frame budget. The page measures itself with the same script as the Chromium
// benchmark (e2e/turnCardsProbe.ts), bundled into a plain script whose path is the one argument
// (bench.sh makes it). Needs a display (bench.sh uses Xvfb) and a network namespace of its own or
// free loopback ports.
#include <fmt/core.h>
#include <gtk/gtk.h>

#include <algorithm>
#include <nlohmann/json.hpp>
#include <thread>

#include "lib/app_config.hpp"
#include "lib/run.hpp"
#include "support/dev_service.hpp"
#include "support/temp_dir.hpp"
#include "support/window_harness.hpp"

const tovrel::framework::AssetTable& tovrel_embedded_assets();

namespace {

using namespace std::chrono_literals;
using nlohmann::json;
namespace test = tovrel::test;

double percentile(std::vector<double> values, double p) {
  if (values.empty()) return 0;
  std::ranges::sort(values);
  return values[std::min(values.size() - 1, static_cast<size_t>(p / 100 * static_cast<double>(values.size())))];
}

void print_phase(const std::string& label, const std::string& phase, const json& probe) {
  const auto frames = probe.value("frames", std::vector<double>{});
  const auto over = std::ranges::count_if(frames, [](double frame) { return frame > 16.7; });
  fmt::print(
      "turn cards window {} {}: frame p50 {:.1f} ms, p95 {:.1f} ms, max {:.1f} ms ({} of {} over 16.7 ms), "
      "longest task {:.0f} ms ({}), style and layout forced by the page after each change {:.1f} ms\n",
      label, phase, percentile(frames, 50), percentile(frames, 95),
      frames.empty() ? 0.0 : *std::ranges::max_element(frames), over, frames.size(), probe.value("longest", 0.0),
      probe.value("longestFrom", std::string("?")), probe.value("layout", 0.0));
}

// True when the page drew at least 24 frames in the last half second; asked again until then.
constexpr const char* kSettled = R"((() => {
  const w = window;
  if (w.__settledFrames === undefined) {
    w.__settledFrames = [];
    const tick = (now) => { w.__settledFrames.push(now); if (!w.__settled) requestAnimationFrame(tick); };
    requestAnimationFrame(tick);
  }
  const now = performance.now();
  w.__settled = w.__settledFrames.filter((at) => at > now - 500).length >= 24 && now - w.__settledFrames[0] > 500;
  return w.__settled;
})())";

std::string text_of(const std::expected<std::string, std::string>& value) {
  return value ? *value : "error: " + value.error();
}

// One pass: a fresh service with the script queued, the chat page opened signed in, one message
// sent; the row measured until the turn rests as a pile, then the pile opened into the grid.
bool measure(tovrel::framework::AppHandle& app, const test::DevService& service, bool reduced) {
  const std::string label = reduced ? "reduced motion" : "motion";
  service.post("/__test/reset", json::object());
  service.post("/__test/agent", {{"script", "many-cells"}});
  const std::string token = service.post("/__test/token", json::object())["token"];
  // The window follows the desktop's animation setting for prefers-reduced-motion.
  test::on_main(app, [&] { g_object_set(gtk_settings_get_default(), "gtk-enable-animations", !reduced, nullptr); });
  if (!test::open_signed_in(app, service.base(), token, "index.html?v2chat=scn_launch") ||
      !test::wait_for_js(app, "!!document.querySelector('.tovrel-chat-input') && !!window.__cardProbe", 30s)) {
    fmt::print("turn cards window {}: the chat page did not open\n", label);
    return false;
  }
  if (text_of(test::eval_js(app, "return matchMedia('(prefers-reduced-motion: reduce)').matches;")) !=
      (reduced ? "true" : "false")) {
    fmt::print("turn cards window {}: the page does not see the motion setting; figures are for the other one\n",
               label);
  }
  // The page has loaded its scene and settled once half a second passes at a near-full frame rate.
  if (!test::wait_for_js(app, kSettled, 60s)) fmt::print("turn cards window {}: the page never settled\n", label);
  if (!test::fill_message_box(app, "go on")) return false;
  test::eval_js(app, "window.__cardProbe.start(); return 1;");
  test::eval_js(app, "document.querySelector('.tovrel-chat-send').click(); return 1;");
  if (!test::wait_for_js(app, "!!document.querySelector('.tovrel-chat-cards.is-pile')", 90s)) {
    fmt::print("turn cards window {}: the turn never came to rest as a pile\n", label);
    return false;
  }
  const auto row = json::parse(text_of(test::eval_js(app, "return window.__cardProbe.stop();")), nullptr, false);

  test::eval_js(app, "window.__cardProbe.start(); return 1;");
  test::eval_js(app, "document.querySelector('.tovrel-chat-cards.is-pile').click(); return 1;");
  if (!test::wait_for_js(app, "!!document.querySelector('.tovrel-chat-cards.is-fanned')", 10s)) {
    fmt::print("turn cards window {}: the pile did not open\n", label);
    return false;
  }
  std::this_thread::sleep_for(1s);
  const auto fanned = json::parse(text_of(test::eval_js(app, "return window.__cardProbe.stop();")), nullptr, false);
  const auto reinserted = text_of(test::eval_js(app, "return window.__cardProbe.reinserted();"));
  int widgets = 0;
  for (const auto& entry : service.get("/__test/requests")) {
    const std::string path = entry.value("path", "");
    if (entry.value("method", "") == "GET" && path.ends_with("/widget")) ++widgets;
  }

  print_phase(label, "row", row);
  print_phase(label, "fanned", fanned);
  fmt::print("turn cards window {}: card elements re-inserted {} (expect 0), widget GETs {} for 60 cells\n", label,
             reinserted, widgets);
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    fmt::print(stderr, "usage: turn_cards_bench <the page probe as one script>\n");
    return 2;
  }
  test::OwnAppData app_data;
  const auto probe = test::read_file(argv[1]);
  if (probe.empty()) {
    fmt::print("turn cards window: the page probe {} is empty or missing\n", argv[1]);
    return 1;
  }
  test::DevService service;
  if (!service.ready()) {
    fmt::print("turn cards window: dev-service did not start\n");
    return 1;
  }
  bool measured = true;
  test::run_window_app(
      tovrel::application_builder(std::make_shared<tovrel::PendingUpdate>()),
      tovrel::generated_context(tovrel_embedded_assets()),
      [&](tovrel::framework::AppHandle& app) {
        test::wait_for_page(app);
        test::add_start_script(app, probe);
        for (const bool reduced : {false, true}) measured = measure(app, service, reduced) && measured;
      },
      600s);
  return measured ? 0 : 1;
}
