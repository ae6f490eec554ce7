// Adding cells and choosing a scene's icon in the real window against dev-service: connecting an
// account hands the sign-in address to the desktop's browser through the host, and a drawn icon
// is painted by the view.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <nlohmann/json.hpp>
#include <thread>

#include "app/app_config.hpp"
#include "app/run.hpp"
#include "framework/detail.hpp"
#include "support/dev_service.hpp"
#include "support/fake_default_handler.hpp"
#include "support/window_harness.hpp"

const tovrel::framework::AssetTable& tovrel_embedded_assets();

namespace tovrel {
namespace {

using namespace std::chrono_literals;
using nlohmann::json;
using test::FakeDefaultHandler;

// GIO reads the XDG folders once per process: the fake default handler goes in first. Its folder
// is also this process's own configuration folder, so the window's stored session is its own.
const auto* const fake_handler = ::testing::AddGlobalTestEnvironment(new test::FakeDefaultHandlerFirst);

// `named(selector, name, root)`: the first element matching `selector` whose accessible name or
// text holds `name`.
constexpr const char* kNamed = R"(
const named = (selector, name, root = document) => [...root.querySelectorAll(selector)].find((e) =>
  (e.getAttribute('aria-label') || e.textContent || '').includes(name));
)";

std::string js(const std::string& body) { return std::string(kNamed) + body; }
// The same as an expression, for wait_for_js.
std::string expr(const std::string& body) { return "(() => {" + js(body) + "})()"; }
std::string quoted(const std::string& text) { return json(text).dump(); }

// Clicks the button (or `selector`) named `name` inside the dialog named `dialog`; "true" when it
// was there.
std::string click_in(const std::string& dialog, const std::string& name, const std::string& selector = "button") {
  return js("const d = named('[role=dialog]', " + quoted(dialog) + "); const b = d && named(" + quoted(selector) +
            ", " + quoted(name) + ", d); b?.click(); return !!b;");
}

std::string shown_in(const std::string& dialog, const std::string& selector, const std::string& name) {
  return expr("const d = named('[role=dialog]', " + quoted(dialog) + "); return !!d && !!named(" + quoted(selector) +
              ", " + quoted(name) + ", d);");
}

// What the open dialogs say, for a failure's message.
constexpr const char* kDialogs =
    "return [...document.querySelectorAll('[role=dialog]:not([aria-hidden])')].map((d) => "
    "d.getAttribute('aria-label') + ': ' + d.innerText);";

std::string text_of(const std::expected<std::string, std::string>& value) {
  return value ? *value : "error: " + value.error();
}

TEST(EmbeddedAddCellsWindow, ConnectHandsTheExactSignInAddressToTheBrowserAndNoticesTheConnection) {
  test::DevService service;
  ASSERT_TRUE(service.ready()) << "dev-service did not start";
  std::filesystem::remove(FakeDefaultHandler::record());
  test::run_window_app(
      application_builder(std::make_shared<PendingUpdate>()), generated_context(tovrel_embedded_assets()),
      [&](framework::AppHandle& app) {
        const std::string token = service.post("/__test/token", json::object())["token"];
        ASSERT_TRUE(test::open_signed_in(app, service.base(), token, "studio/sketches?add=google_sheets"));
        ASSERT_TRUE(test::wait_for_js(app, shown_in("Google Sheets", "[role=tab]", "Account"), 60s))
            << text_of(test::eval_js(app, "return document.body.innerText;"));
        ASSERT_EQ(test::eval_js(app, click_in("Google Sheets", "Account", "[role=tab]")), "true");
        ASSERT_TRUE(test::wait_for_js(app, shown_in("Google Sheets", "button", "Connect Google")))
            << text_of(test::eval_js(app, kDialogs));
        ASSERT_EQ(test::eval_js(app, click_in("Google Sheets", "Connect Google")), "true");
        ASSERT_TRUE(test::wait_for_js(app, shown_in("Connect Google", "button", "Connect Google Sheets")));
        // One member in this world: nobody to share the account with, so no question.
        EXPECT_EQ(test::eval_js(app, "return document.body.innerText.includes('Who can use this account?');"), "false");
        ASSERT_EQ(test::eval_js(app, click_in("Connect Google", "Connect Google Sheets")), "true");

        const auto opened = FakeDefaultHandler::settled(1, 20s);
        const std::string sign_in =
            "/auth/google?orgId=scn_studio&token=" + token + "&service=google_sheets&audience=mine&client=web";
        ASSERT_EQ(opened, std::vector<std::string>{service.base() + sign_in});
        EXPECT_TRUE(test::wait_for_js(app, shown_in("Connect Google", "button", "Waiting for browser…")));

        // The browser finishes the sign-in; the page's next poll finds the provider connected and
        // goes back to it, where the account's sheets can now be browsed.
        service.get(sign_in);
        ASSERT_TRUE(test::wait_for_js(app,
                                      expr("const d = named('[role=dialog]', 'Google Sheets'); return !!d && "
                                           "named('[role=tab]', 'Account', d)?.getAttribute('aria-selected') === "
                                           "'true';"),
                                      20s));
        ASSERT_EQ(test::eval_js(app, click_in("Google Sheets", "Sheet", "[role=tab]")), "true");
        EXPECT_TRUE(test::wait_for_js(app, shown_in("Google Sheets", "[role=checkbox]", "Budget 2026"), 20s))
            << text_of(test::eval_js(app, "return document.body.innerText;"));
      },
      180s);
}

// How many pixels of the columns [from, to) (inset one row top and bottom) differ between two
// readings of the same box.
int changed(const std::vector<std::array<int, 3>>& a, const std::vector<std::array<int, 3>>& b, int width, int from,
            int to) {
  const int height = static_cast<int>(a.size()) / width;
  int count = 0;
  for (int row = 1; row + 1 < height; ++row) {
    for (int column = from; column < to; ++column) {
      const auto& p = a[row * width + column];
      const auto& q = b[row * width + column];
      if (std::abs(p[0] - q[0]) + std::abs(p[1] - q[1]) + std::abs(p[2] - q[2]) > 24) ++count;
    }
  }
  return count;
}

// The left half of the square only, so the screen must show the drawing's own shape and not a
// filled box.
constexpr const char* kHalfSquare =
    R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 24 24"><rect width="12" height="24"/></svg>)";

TEST(EmbeddedAddCellsWindow, APickedDrawnIconPaintsItsShapeInTheWindow) {
  test::DevService service;
  ASSERT_TRUE(service.ready()) << "dev-service did not start";
  const json made = service.post(
      "/__test/icons",
      {{"world", "scn_acme"},
       {"drawing", {{"subject", "half"}, {"words", {"half"}}, {"status", "valid"}, {"svg", kHalfSquare}}}});
  ASSERT_TRUE(made.contains("url")) << made.dump();
  test::run_window_app(
      application_builder(std::make_shared<PendingUpdate>()), generated_context(tovrel_embedded_assets()),
      [&](framework::AppHandle& app) {
        const std::string token = service.post("/__test/token", json::object())["token"];
        ASSERT_TRUE(test::open_signed_in(app, service.base(), token, "acme/launch-plan"));
        ASSERT_TRUE(test::wait_for_js(app, "!!document.querySelector('button[aria-label=\"Change icon\"]')", 60s));
        // The header is drawn again once the scene's own record replaces the cached one, which
        // forgets an open picker: asked again until it stays.
        ASSERT_TRUE(test::wait_for_js(app,
                                      "!!document.querySelector('.icon-picker') || "
                                      "void document.querySelector('button[aria-label=\"Change icon\"]').click()",
                                      20s));
        ASSERT_TRUE(test::wait_for_js(app, shown_in("Choose an icon", "button", "half"), 20s))
            << text_of(test::eval_js(app, kDialogs));
        ASSERT_EQ(test::eval_js(app, click_in("Choose an icon", "half")), "true");

        const std::string icon = "document.querySelector('button[aria-label=\"Change icon\"] .scene-icon-drawn')";
        ASSERT_TRUE(test::wait_for_js(app, "!!" + icon, 20s)) << "the header never took the drawn icon";
        EXPECT_TRUE(test::eventually([&] {
          for (const auto& entry : service.get("/__test/requests"))
            if (entry["method"] == "PUT" && entry["path"] == "/api/scenes/scn_launch" &&
                entry["body"]["iconUrl"] == made["url"])
              return true;
          return false;
        })) << "the pick was not saved";
        // The picker closes on a pick; nothing may lie over the icon while it is read.
        ASSERT_TRUE(test::wait_for_js(app, "!document.querySelector('[role=dialog][aria-label=\"Choose an icon\"]')"))
            << "the picker stayed open";

        const auto box = test::eval_js(app, "const r = " + icon +
                                                ".getBoundingClientRect(); return [Math.round(r.left), "
                                                "Math.round(r.top), Math.round(r.width), Math.round(r.height)];");
        ASSERT_TRUE(box) << box.error();
        const auto [x, y, width, height] = json::parse(*box).get<std::array<int, 4>>();
        ASSERT_GE(width, 12) << *box;
        ASSERT_GE(height, 12) << *box;
        const auto settle = [&] {
          test::eval_js(app,
                        "await new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r))); return 1;");
          std::this_thread::sleep_for(400ms);
        };

        // The same box without the icon is the background the icon is measured against: with the icon
        // missing (its image refused or never loaded) the two readings are the same. The button's own
        // look may still be changing after the picker closed, so both are read again until they
        // agree outside the drawing.
        const auto read_with_icon = [&](bool visible) {
          test::eval_js(app, icon + ".style.visibility = '" + (visible ? "" : "hidden") + "'; return 1;");
          settle();
          return test::window_pixels(app, x, y, width, height);
        };
        // Columns clear of the edge the drawing's half ends on, where edges are smoothed.
        const int half = width / 2;
        const int drawn_pixels = (half - 2) * (height - 2);
        std::vector<std::array<int, 3>> bare, shown;
        test::eventually(
            [&] {
              bare = read_with_icon(false);
              shown = read_with_icon(true);
              return changed(shown, bare, width, 1, half - 1) >= drawn_pixels * 8 / 10 &&
                     changed(shown, bare, width, half + 2, width - 1) == 0;
            },
            15s);
        ASSERT_EQ(bare.size(), static_cast<size_t>(width * height)) << "the window could not be read";
        EXPECT_GE(changed(shown, bare, width, 1, half - 1), drawn_pixels * 8 / 10)
            << "the drawn half did not reach the window";
        EXPECT_EQ(changed(shown, bare, width, half + 2, width - 1), 0) << "the empty half was painted";
      },
      180s);
}

}  // namespace
}  // namespace tovrel
