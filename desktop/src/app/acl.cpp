/*
 * Decides, call by call, whether the page may run a command. The name tables for each area are
 * gathered in kGrant, the constructor joins area and command into one string key per grant, and
 * allows() first tests where a call comes from, then looks up the key of a plug-in command. A name
 * without the plug-in prefix is not looked up at all, so passing this gate does not show that such
 * a command exists. The set is filled once in the constructor and only read after that.
 */
#include "app/acl.hpp"

#include <fmt/core.h>

#include <algorithm>
#include <span>

#include "framework/app.hpp"

namespace tovrel {
namespace {

// Holds views and owns nothing: name and command list both point at constants with static storage,
// so a row stays valid for the whole run.
struct PermissionSet {
  std::string_view plugin;  // as the page names it: "plugin:{plugin}|..."
  std::span<const std::string_view> commands;
};

// The grant: the default sets of the core areas and of the three plug-ins, plus the window's
// set_theme. Everything else the framework offers (closing or resizing windows, the app's
// data-store commands, opening local paths) stays refused.
constexpr std::string_view kApp[] = {
    "version", "name", "framework_version", "identifier", "bundle_type", "register_listener", "remove_listener"};
constexpr std::string_view kEvent[] = {"listen", "unlisten", "emit", "emit_to"};
constexpr std::string_view kImage[] = {"new", "from_bytes", "from_path", "rgba", "size"};
constexpr std::string_view kMenu[] = {"append",
                                      "create_default",
                                      "get",
                                      "insert",
                                      "is_checked",
                                      "is_enabled",
                                      "items",
                                      "new",
                                      "popup",
                                      "prepend",
                                      "remove",
                                      "remove_at",
                                      "set_accelerator",
                                      "set_as_app_menu",
                                      "set_as_help_menu_for_nsapp",
                                      "set_as_window_menu",
                                      "set_as_windows_menu_for_nsapp",
                                      "set_checked",
                                      "set_enabled",
                                      "set_icon",
                                      "set_text",
                                      "text"};
constexpr std::string_view kPath[] = {"resolve_directory", "resolve", "normalize", "join",
                                      "dirname",           "extname", "basename",  "is_absolute"};
constexpr std::string_view kResources[] = {"close"};
constexpr std::string_view kTray[] = {"new",
                                      "get_by_id",
                                      "remove_by_id",
                                      "set_icon",
                                      "set_menu",
                                      "set_tooltip",
                                      "set_title",
                                      "set_visible",
                                      "set_temp_dir_path",
                                      "set_icon_as_template",
                                      "set_show_menu_on_left_click"};
constexpr std::string_view kWebview[] = {"get_all_webviews", "webview_position", "webview_size",
                                         "internal_toggle_devtools"};
constexpr std::string_view kWindow[] = {
    "get_all_windows", "scale_factor", "inner_position", "outer_position", "inner_size", "outer_size", "is_fullscreen",
    "is_minimized", "is_maximized", "is_focused", "is_decorated", "is_resizable", "is_maximizable", "is_minimizable",
    "is_closable", "is_visible", "is_enabled", "title", "current_monitor", "primary_monitor", "monitor_from_point",
    "available_monitors", "cursor_position", "theme", "is_always_on_top", "internal_toggle_maximize",
    // Granted on its own, outside the window's default set: the page follows the appearance.
    "set_theme"};
constexpr std::string_view kOpener[] = {"open_url", "reveal_item_in_dir"};
constexpr std::string_view kProcess[] = {"exit", "restart"};
constexpr std::string_view kUpdater[] = {"check", "download", "install", "download_and_install"};

// A table above grants nothing until it has a row here, because the constructor walks this array
// alone. The first text of a row becomes the plug-in part of the key and must match what the page
// sends, letter for letter.
constexpr PermissionSet kGrant[] = {
    {"path", kPath}, {"event", kEvent},   {"window", kWindow},       {"webview", kWebview},
    {"app", kApp},   {"image", kImage},   {"resources", kResources}, {"menu", kMenu},
    {"tray", kTray}, {"opener", kOpener}, {"process", kProcess},     {"updater", kUpdater},
};

}  // namespace

bool is_local_origin(std::string_view url) { return framework::is_app_origin(url); }

// The row "event" with the command "listen" becomes the key "plugin:event|listen". A name listed
// twice in one area would collapse into one entry, since the target is a set.
AccessControlList::AccessControlList() {
  for (const auto& set : kGrant) {
    for (const auto command : set.commands) granted_.insert(fmt::format("plugin:{}|{}", set.plugin, command));
  }
}

// The arguments of the call play no part in the answer. From the granted page,
// "plugin:process|exit" passes because it is in the set, "plugin:window|close" fails because it is
// not, and "host_exec" passes on its origin alone.
bool AccessControlList::allows(const framework::InvokeOrigin& origin, std::string_view command,
                               const nlohmann::json&) const {
  // All three conditions must hold together: a frame nested inside the main window is refused even
  // when it shows the local origin.
  if (!origin.top_frame || origin.window_label != kGrantedWindow || !is_local_origin(origin.url)) return false;
  // The lookup is exact and case-sensitive, with no wildcards, so a new plug-in command stays
  // refused until it is listed.
  return !command.starts_with("plugin:") || granted_.contains(std::string(command));
}

// The hash set has no dependable order, so the names are copied out and sorted to give callers a
// stable list.
std::vector<std::string> AccessControlList::granted_commands() const {
  std::vector<std::string> commands(granted_.begin(), granted_.end());
  std::ranges::sort(commands);
  return commands;
}

// The pointee is const, so holders can share one list without being able to alter its grants.
std::shared_ptr<const framework::AccessControl> make_access_control() {
  return std::make_shared<const AccessControlList>();
}

}  // namespace tovrel
