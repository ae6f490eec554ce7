// A job's chat page inside the real window: the service's page (http, another origin) framed by
// the application's own page (tovrel://localhost) must load under the service's frame-ancestors
// rule, say ready across the two origins, and send a follow-up with the bearer it was given.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "app/app_config.hpp"
#include "app/run.hpp"
#include "support/dev_service.hpp"
#include "support/window_harness.hpp"

const tovrel::framework::AssetTable& tovrel_embedded_assets();

namespace tovrel {
namespace {

using namespace std::chrono_literals;
using nlohmann::json;

const std::string kSheet = "document.querySelector('aside[aria-label=\"Job\"]')";
const std::string kSheetBox = kSheet + "?.querySelector('[aria-label=\"Message\"]')";

// Types `text` into the sheet's composer the way React sees typing and presses Send; true when
// the composer took it (a refused follow-up stays in the box).
std::string send_follow_up(const std::string& text) {
  return "const box = " + kSheetBox +
         ";"
         "Object.getOwnPropertyDescriptor(HTMLTextAreaElement.prototype, 'value').set.call(box, " +
         json(text).dump() +
         ");"
         "box.dispatchEvent(new Event('input', {bubbles: true}));"
         "await new Promise((r) => setTimeout(r, 100));"
         "const send = [..." +
         kSheet +
         ".querySelectorAll('button')].find((b) => b.getAttribute('aria-label') === 'Send' || b.textContent === "
         "'Send');"
         "send.click();"
         "await new Promise((r) => setTimeout(r, 300));"
         "return box.value === '';";
}

json follow_ups(const test::DevService& service) {
  json found = json::array();
  for (const auto& logged : service.get("/__test/requests")) {
    if (logged["method"] == "POST" && logged["path"] == "/v2/jobs/job_feedback/messages") found.push_back(logged);
  }
  return found;
}

TEST(EmbeddedJobWindow, TheJobsChatPageLoadsSaysReadyAndTakesAFollowUpWithTheBearer) {
  test::OwnAppData app_data;
  test::DevService service;
  ASSERT_TRUE(service.ready()) << "dev-service did not start";
  const std::string token = service.post("/__test/token", json::object())["token"];
  test::run_window_app(
      application_builder(std::make_shared<PendingUpdate>()), generated_context(tovrel_embedded_assets()),
      [&](framework::AppHandle& app) {
        ASSERT_TRUE(test::wait_for_page(app));
        ASSERT_TRUE(test::open_signed_in(app, service.base(), token, "acme/launch-plan?job=job_feedback"));
        // The first load of the scene page takes the longest when every window suite runs at once.
        ASSERT_TRUE(
            test::wait_for_js(app, kSheetBox + " && document.querySelector('iframe.job-sheet-frame.is-ready')", 60s))
            << test::eval_js(app, "return document.body.innerText.slice(0, 2000);").value_or("");
        const auto src = test::eval_js(app, "return document.querySelector('iframe.job-sheet-frame').src;");
        ASSERT_TRUE(src) << src.error();
        EXPECT_TRUE(json::parse(*src).get<std::string>().starts_with(service.base() + "/v2-job/job_feedback?apiKey="));

        // The frame's load alone shows it; only the page's ready lets a follow-up through, so keep
        // trying until it is taken rather than guess how long the page needs.
        ASSERT_TRUE(test::eventually(
            [&] {
              const auto taken = test::eval_js(app, send_follow_up("From the window"));
              return taken && *taken == "true";
            },
            30s))
            << test::eval_js(app, "return " + kSheet + "?.innerText;").value_or("");
        ASSERT_TRUE(test::eventually([&] { return !follow_ups(service).empty(); }));

        const json sent = follow_ups(service)[0];
        EXPECT_EQ(sent["authorization"], "Bearer " + token);
        EXPECT_EQ(sent["origin"], service.base());
        EXPECT_EQ(sent["body"]["text"], "From the window");
        EXPECT_EQ(follow_ups(service).size(), 1u);
      },
      120s);
}

}  // namespace
}  // namespace tovrel
