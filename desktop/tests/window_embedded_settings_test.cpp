// The settings sheet's "Public site" switch in the real window: publishing asks through the page's
// confirm(), which the window either shows or refuses; it is never accepted unasked, so nothing is
// published until a person says yes.
#include <gtest/gtest.h>
#include <webkit2/webkit2.h>

#include <atomic>
#include <mutex>
#include <nlohmann/json.hpp>
#include <thread>

#include "app/app_config.hpp"
#include "app/run.hpp"
#include "framework/detail.hpp"
#include "support/dev_service.hpp"
#include "support/window_harness.hpp"

const tovrel::framework::AssetTable& tovrel_embedded_assets();

namespace tovrel {
namespace {

using namespace std::chrono_literals;
using nlohmann::json;

// What the window was asked to show: filled on the main thread, read by the test's driver.
struct SeenDialogs {
  std::mutex lock;
  std::vector<std::pair<WebKitScriptDialogType, std::string>> seen;
  WebKitScriptDialog* open = nullptr;
};

gboolean on_script_dialog(WebKitWebView*, WebKitScriptDialog* dialog, gpointer data) {
  auto* dialogs = static_cast<SeenDialogs*>(data);
  std::lock_guard guard(dialogs->lock);
  dialogs->seen.emplace_back(webkit_script_dialog_get_dialog_type(dialog), webkit_script_dialog_get_message(dialog));
  dialogs->open = webkit_script_dialog_ref(dialog);
  // Not handled here: the window does with it whatever it does for any page.
  return FALSE;
}

int public_address_puts(const test::DevService& service) {
  int count = 0;
  for (const auto& entry : service.get("/__test/requests"))
    if (entry["method"] == "PUT" && entry["path"] == "/api/scenes/scn_launch/public-address") ++count;
  return count;
}

// Clicks the first button of the settings sheet whose text or accessible name starts with `label`.
std::string click_in_sheet(const std::string& selector, const std::string& label, bool later = false) {
  const std::string find = "[...document.querySelectorAll(" + json(selector).dump() +
                           ")].find((b) => (b.getAttribute('aria-label') || b.textContent || '').startsWith(" +
                           json(label).dump() + "))";
  // A click that opens confirm() blocks the page until the dialog ends, so it runs a little after this
  // call has answered.
  if (later) return "const b = " + find + "; if (b) setTimeout(() => b.click(), 300); return !!b;";
  return "const b = " + find + "; b?.click(); return !!b;";
}

TEST(EmbeddedSettingsWindow, PublishingAsksThroughConfirmAndIsNeverAcceptedUnasked) {
  test::OwnAppData app_data;
  test::DevService service;
  ASSERT_TRUE(service.ready()) << "dev-service did not start";
  SeenDialogs dialogs;
  test::run_window_app(
      application_builder(std::make_shared<PendingUpdate>()), generated_context(tovrel_embedded_assets()),
      [&](framework::AppHandle& app) {
        const std::string token = service.post("/__test/token", json::object())["token"];
        ASSERT_TRUE(test::open_signed_in(app, service.base(), token, "acme/launch-plan"));
        test::on_main(app, [&] {
          g_signal_connect(app.internals().windows.at("main")->webview, "script-dialog", G_CALLBACK(on_script_dialog),
                           &dialogs);
        });
        ASSERT_TRUE(test::wait_for_js(app, "!!document.querySelector('button[aria-label=\"More actions\"]')", 60s));
        // The page menu closes when the window loses focus or the page scrolls, which another test's window
        // on the shared display or the scene's first layout can cause between two calls; so the entry is
        // looked for and clicked in one call, and the menu opened again until it is there.
        const std::string open_settings =
            "const item = [...document.querySelectorAll('[role=menuitem]')]"
            "  .find((m) => m.textContent.startsWith('Scene settings'));"
            "if (item) { item.click(); return true; }"
            "document.querySelector('button[aria-label=\"More actions\"]').click();"
            "await new Promise((r) => setTimeout(r, 200));"
            "return false;";
        ASSERT_TRUE(test::eventually(
            [&] {
              const auto clicked = test::eval_js(app, open_settings);
              return clicked && *clicked == "true";
            },
            20s));
        ASSERT_TRUE(test::wait_for_js(app, "!!document.querySelector('nav[aria-label=\"Settings sections\"]')"));
        ASSERT_EQ(test::eval_js(app, click_in_sheet("nav[aria-label=\"Settings sections\"] button", "Sharing")),
                  "true");
        const std::string site = "document.querySelector('[role=switch][aria-label=\"Public site\"]')";
        ASSERT_TRUE(test::wait_for_js(app, "!!" + site + " && !" + site + ".disabled", 20s));

        const auto pressed = test::eval_js(app, click_in_sheet("[role=switch]", "Public site", true));
        ASSERT_EQ(pressed.value_or("error: " + pressed.error()), "true");
        ASSERT_TRUE(test::eventually(
            [&] {
              std::lock_guard guard(dialogs.lock);
              return !dialogs.seen.empty();
            },
            10s))
            << "the page never asked";
        {
          std::lock_guard guard(dialogs.lock);
          ASSERT_EQ(dialogs.seen.size(), 1u);
          EXPECT_EQ(dialogs.seen[0].first, WEBKIT_SCRIPT_DIALOG_CONFIRM);
          EXPECT_NE(dialogs.seen[0].second.find("will see “Press note”. Publish it?"), std::string::npos)
              << dialogs.seen[0].second;
        }
        // Nobody answered: whether the window still shows the question or refused it, nothing is published.
        std::this_thread::sleep_for(1500ms);
        EXPECT_EQ(public_address_puts(service), 0);

        // The person says no.
        test::on_main(app, [&] {
          std::lock_guard guard(dialogs.lock);
          if (dialogs.open == nullptr) return;
          webkit_script_dialog_confirm_set_confirmed(dialogs.open, FALSE);
          webkit_script_dialog_close(dialogs.open);
          webkit_script_dialog_unref(dialogs.open);
          dialogs.open = nullptr;
        });
        ASSERT_TRUE(
            test::wait_for_js(app, site + ".getAttribute('aria-checked') === 'false' && !" + site + ".disabled"));
        std::this_thread::sleep_for(500ms);
        EXPECT_EQ(public_address_puts(service), 0);
      },
      180s);
}

}  // namespace
}  // namespace tovrel
