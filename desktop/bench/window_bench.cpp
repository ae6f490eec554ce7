// Figures for one screen of the real window against dev-service, taken by the screen's page probe:
// a bundled module of e2e/screens whose path is the one argument (bench.sh makes it). The probe
// names the address to open, prepares the service from a page of the client, and in the opened
// screen acts and measures itself; e2e/screenPair.bench.ts runs the same script in Chromium, and
// the figure lines it answers are printed as they come. Needs a display (bench.sh uses Xvfb) and a
// network namespace of its own or free loopback ports.
#include <fmt/core.h>

#include <nlohmann/json.hpp>

#include "app/app_config.hpp"
#include "app/run.hpp"
#include "support/dev_service.hpp"
#include "support/temp_dir.hpp"
#include "support/window_harness.hpp"

const tovrel::framework::AssetTable& tovrel_embedded_assets();

namespace {

using namespace std::chrono_literals;
using nlohmann::json;
namespace test = tovrel::test;

// The probe's answer as JSON, or null after printing what went wrong.
json probe_answer(tovrel::framework::AppHandle& app, const std::string& step, const std::string& body) {
  const auto answer = test::eval_js(app, body, "main", 600s);
  if (!answer) {
    fmt::print("window bench: {}: {}\n", step, answer.error());
    return nullptr;
  }
  return json::parse(*answer, nullptr, false);
}

// A fresh service prepared by the probe from the client's start page, then the screen measured.
bool measure(tovrel::framework::AppHandle& app, const test::DevService& service) {
  service.post("/__test/reset", json::object());
  const std::string token = service.post("/__test/token", json::object())["token"];
  if (!test::open_signed_in(app, service.base(), token, "index.html") ||
      !test::wait_for_js(app, "!!window.__screen", 30s)) {
    fmt::print("window bench: the client's start page did not open with the probe in it\n");
    return false;
  }
  const json address =
      probe_answer(app, "preparing the service",
                   "const screen = window.__screen; await screen.prepare?.(" +
                       json{{"base", service.base()}, {"token", token}}.dump() + "); return screen.address;");
  if (!address.is_string()) return false;
  if (!test::open_signed_in(app, service.base(), token, address.get<std::string>()) ||
      !test::wait_for_js(app, "!!window.__screen")) {
    fmt::print("window bench: {} did not open\n", address.get<std::string>());
    return false;
  }
  const json lines = probe_answer(app, "measuring", "return await window.__screen.run();");
  if (!lines.is_array()) return false;
  for (const auto& line : lines) fmt::print("{}\n", line.get<std::string>());
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    fmt::print(stderr, "usage: window_bench <a screen's page probe as one script>\n");
    return 2;
  }
  test::OwnAppData app_data;
  const auto probe = test::read_file(argv[1]);
  if (probe.empty()) {
    fmt::print("window bench: the page probe {} is empty or missing\n", argv[1]);
    return 1;
  }
  test::DevService service;
  if (!service.ready()) {
    fmt::print("window bench: dev-service did not start\n");
    return 1;
  }
  bool measured = false;
  test::run_window_app(
      tovrel::application_builder(std::make_shared<tovrel::PendingUpdate>()),
      tovrel::generated_context(tovrel_embedded_assets()),
      [&](tovrel::framework::AppHandle& app) {
        test::wait_for_page(app);
        test::add_start_script(app, probe);
        measured = measure(app, service);
      },
      900s);
  return measured ? 0 : 1;
}
