// The search spotlight in the real window: keys pressed through GTK open and close it, and the
// report of a search left without a pick reaches the service as the spotlight closes.
#include <gtest/gtest.h>
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <nlohmann/json.hpp>

#include "app/app_config.hpp"
#include "app/run.hpp"
#include "framework/detail.hpp"
#include "support/dev_service.hpp"
#include "support/window_harness.hpp"

// Drives the page with hand-built GDK key events and checks the outcome twice: in the page's DOM,
// and then in the search sessions the service lists. The test body polls after each stage, because
// a key's effect on the page arrives later than the call that sent it. The order matters: the
// scene must be up before the shortcut, the field focused before the letters, and results listed
// before Escape.
const tovrel::framework::AssetTable& tovrel_embedded_assets();

namespace tovrel {
namespace {

using namespace std::chrono_literals;
using nlohmann::json;

// Presses and releases `keyval` with `modifiers` on the main window's webview, as the keyboard would.
void press_key(framework::AppHandle& app, guint keyval, GdkModifierType modifiers = GdkModifierType(0)) {
  test::on_main(app, [&] {
    GtkWidget* view = GTK_WIDGET(app.internals().windows.at("main")->webview);
    // GTK hands a key event to the focus widget of the toplevel, so without the grab the key could
    // land on another widget.
    gtk_widget_grab_focus(view);
    GdkWindow* window = gtk_widget_get_window(view);
    GdkDisplay* display = gdk_window_get_display(window);
    GdkKeymapKey* keys = nullptr;
    gint count = 0;
    // Looks up the physical keys that yield this keyval; with no match count stays 0 and the event
    // keeps its zeroed keycode and group.
    gdk_keymap_get_entries_for_keyval(gdk_keymap_get_for_display(display), keyval, &keys, &count);
    for (const GdkEventType type : {GDK_KEY_PRESS, GDK_KEY_RELEASE}) {
      GdkEvent* event = gdk_event_new(type);
      // gdk_event_free drops a reference on the event's window, so the event needs one of its own.
      event->key.window = GDK_WINDOW(g_object_ref(window));
      event->key.send_event = TRUE;
      event->key.time = GDK_CURRENT_TIME;
      event->key.state = modifiers;
      event->key.keyval = keyval;
      if (count > 0) {
        event->key.hardware_keycode = static_cast<guint16>(keys[0].keycode);
        event->key.group = static_cast<guint8>(keys[0].group);
      }
      gdk_event_set_device(event, gdk_seat_get_keyboard(gdk_display_get_default_seat(display)));
      gtk_main_do_event(event);
      gdk_event_free(event);
    }
    g_free(keys);
  });
}

TEST(EmbeddedSearchWindow, KeysOpenAndCloseTheSpotlightAndTheAbandonedSearchIsReported) {
  test::OwnAppData app_data;
  test::DevService service;
  ASSERT_TRUE(service.ready()) << "dev-service did not start";
  test::run_window_app(
      application_builder(std::make_shared<PendingUpdate>()), generated_context(tovrel_embedded_assets()),
      [&](framework::AppHandle& app) {
        const std::string token = service.post("/__test/token", json::object())["token"];
        ASSERT_TRUE(test::open_signed_in(app, service.base(), token, "acme/launch-plan"));
        ASSERT_TRUE(test::wait_for_js(app, "document.querySelector('h1')?.textContent === 'Launch plan'", 60s));

        const std::string field = "document.querySelector('input[aria-label=\"Search\"]')";
        // Control is only a bit in the event's state here; no press of the Control key itself is
        // sent.
        press_key(app, GDK_KEY_k, GDK_CONTROL_MASK);
        // Focus is checked along with presence, since the letters that follow go to whichever
        // element is active.
        ASSERT_TRUE(test::wait_for_js(app, field + " !== null && document.activeElement === " + field))
            << "Ctrl+K did not open the search";

        // Typed as keys, so the field sees what a person's typing sends it.
        for (const char letter : std::string("launch")) press_key(app, gdk_unicode_to_keyval(letter));
        ASSERT_TRUE(test::wait_for_js(app, field + "?.value === 'launch'"));
        ASSERT_TRUE(test::wait_for_js(
            app, "document.querySelectorAll('[role=listbox][aria-label=\"Results\"] [role=option]').length > 0", 20s));

        press_key(app, GDK_KEY_Escape);
        ASSERT_TRUE(test::wait_for_js(app, field + " === null")) << "Escape did not close the search";

        json sessions;
        // Polls until exactly one session is listed: an empty list is retried, and a second
        // session would make the wait fail. The last answer stays in sessions for the checks
        // below.
        ASSERT_TRUE(test::eventually([&] {
          sessions = service.get("/__test/search/sessions");
          return sessions.is_array() && sessions.size() == 1;
        })) << sessions.dump();
        EXPECT_EQ(sessions[0]["query"], "launch");
        EXPECT_TRUE(sessions[0]["picked"].is_null()) << sessions.dump();
        EXPECT_EQ(sessions[0]["startedJob"], false);
        EXPECT_EQ(sessions[0]["client"], "desktop");
      },
      120s);
}

}  // namespace
}  // namespace tovrel
