/*
 * Switches GTK's dark-theme preference when the page asks for a light, dark or system theme. The
 * value is decoded on the calling thread and the change is posted to the main thread. The call is
 * answered there, after the change, so the page hears back once the setting is written.
 */
#include <fmt/core.h>
#include <gtk/gtk.h>

#include <optional>

#include "framework/args.hpp"
#include "framework/plugins/plugins.hpp"

namespace tovrel::framework {
namespace {

enum class Theme { light, dark, system };

std::expected<Theme, std::string> decode_theme(const nlohmann::json& value) {
  if (value.is_null()) return Theme::system;
  if (value == "light") return Theme::light;
  if (value == "dark") return Theme::dark;
  if (value.is_string()) {
    return std::unexpected(fmt::format("unknown variant `{}`, expected `light` or `dark`", value.get<std::string>()));
  }
  return std::unexpected(invalid_type(value, "a theme"));
}

// WebKitGTK answers prefers-color-scheme from the GTK setting, so the page's media queries follow
// the window's theme. The setting is global; this program has one window.
class WindowPlugin final : public Plugin {
 public:
  std::string name() const override { return "window"; }

  bool invoke(std::string_view command, Invoke& call, AppHandle& app) override {
    if (command != "set_theme") return false;
    auto theme = CallArgs(call, command).read("value", decode_theme);
    if (!theme) {
      call.responder->reject_text(theme.error());
      return true;
    }
    // Captures this, so the plug-in must outlive the posted task.
    app.post_to_main([this, theme = *theme, responder = call.responder] {
      apply(theme);
      responder->resolve(nullptr);
    });
    return true;
  }

 private:
  // Main thread only.
  void apply(Theme theme) {
    GtkSettings* settings = gtk_settings_get_default();
    // With no settings object nothing changes, yet the call still resolves.
    if (settings == nullptr) return;
    // Read once, before the first write, because later reads would give back this plug-in's own
    // value. After "dark", a null then restores the preference found at the start.
    if (!system_prefers_dark_) {
      gboolean prefers_dark = FALSE;
      g_object_get(settings, "gtk-application-prefer-dark-theme", &prefers_dark, nullptr);
      system_prefers_dark_ = prefers_dark;
    }
    const gboolean dark = theme == Theme::system ? *system_prefers_dark_ : theme == Theme::dark;
    g_object_set(settings, "gtk-application-prefer-dark-theme", dark, nullptr);
  }

  std::optional<gboolean> system_prefers_dark_;
};

}  // namespace

std::unique_ptr<Plugin> window_plugin() { return std::make_unique<WindowPlugin>(); }

}  // namespace tovrel::framework
