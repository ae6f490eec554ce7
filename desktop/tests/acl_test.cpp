/*
 * Checks the access list that decides which commands a page may run. The first test compares the
 * whole list of granted plug-in commands, so one added or lost fails it. The second gives allows()
 * an origin and a command per row. The third matches addresses against kOpenerUrlScope with
 * glob_match() directly, without going through allows().
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>

#include "app/acl.hpp"
#include "framework/plugins/plugins.hpp"

namespace tovrel {
namespace {

// Splits the command words at white space: "process" with "exit restart" gives
// "plugin:process|exit" and "plugin:process|restart".
std::vector<std::string> expand(const std::string& plugin, const std::string& commands) {
  std::vector<std::string> names;
  std::istringstream words(commands);
  for (std::string word; words >> word;) names.push_back("plugin:" + plugin + "|" + word);
  return names;
}

TEST(AccessControlList, GrantsExactlyTheEffectiveList) {
  std::vector<std::string> expected;
  for (const auto& [plugin, commands] : std::initializer_list<std::pair<std::string, std::string>>{
           {"app", "bundle_type identifier name register_listener remove_listener version framework_version"},
           {"event", "emit emit_to listen unlisten"},
           {"image", "from_bytes from_path new rgba size"},
           {"menu",
            "append create_default get insert is_checked is_enabled items new popup prepend remove remove_at "
            "set_accelerator set_as_app_menu set_as_help_menu_for_nsapp set_as_window_menu "
            "set_as_windows_menu_for_nsapp set_checked set_enabled set_icon set_text text"},
           {"opener", "open_url reveal_item_in_dir"},
           {"path", "basename dirname extname is_absolute join normalize resolve resolve_directory"},
           {"process", "exit restart"},
           {"resources", "close"},
           {"tray",
            "get_by_id new remove_by_id set_icon set_icon_as_template set_menu set_show_menu_on_left_click "
            "set_temp_dir_path set_title set_tooltip set_visible"},
           {"updater", "check download download_and_install install"},
           {"webview", "get_all_webviews internal_toggle_devtools webview_position webview_size"},
           {"window",
            "available_monitors current_monitor cursor_position get_all_windows inner_position inner_size "
            "internal_toggle_maximize is_always_on_top is_closable is_decorated is_enabled is_focused is_fullscreen "
            "is_maximizable is_maximized is_minimizable is_minimized is_resizable is_visible monitor_from_point "
            "outer_position outer_size primary_monitor scale_factor set_theme theme title"},
       }) {
    std::ranges::move(expand(plugin, commands), std::back_inserter(expected));
  }
  // The comparison below goes element by element, so granted_commands() must answer in this same
  // sorted order and without duplicates.
  std::ranges::sort(expected);
  // The count guards the table above against a slip in editing. A new grant needs its word in the
  // table and a higher number here.
  ASSERT_EQ(expected.size(), 97u);
  EXPECT_EQ(AccessControlList().granted_commands(), expected);
}

TEST(AccessControlList, AllowsOnlyTheMainWindowsTopFrameOnTheLocalOrigin) {
  const AccessControlList acl;
  const struct {
    const char* label;
    framework::InvokeOrigin origin;
    std::string command;
    bool allowed;
  } cases[] = {
      {"host command", {"main", "tovrel://localhost/index.html", true}, "host_info", true},
      {"origin without a path", {"main", "tovrel://localhost", true}, "host_info", true},
      {"deep link with query", {"main", "tovrel://localhost/w/s?asset=1#x", true}, "plugin:window|set_theme", true},
      {"granted plug-in command", {"main", "tovrel://localhost/", true}, "plugin:process|restart", true},
      {"plug-in command outside the grant", {"main", "tovrel://localhost/", true}, "plugin:window|close", false},
      {"plug-in name in capitals", {"main", "tovrel://localhost/", true}, "plugin:Window|set_theme", false},
      {"another window", {"settings", "tovrel://localhost/", true}, "plugin:window|set_theme", false},
      {"a frame of the main window", {"main", "tovrel://localhost/", false}, "host_info", false},
      {"the service's origin", {"main", "http://127.0.0.1:8787/", true}, "plugin:opener|open_url", false},
      {"a longer host", {"main", "tovrel://localhost.evil/", true}, "host_info", false},
      {"a port on our host", {"main", "tovrel://localhost:1/", true}, "host_info", false},
      {"no address", {"main", "", true}, "host_info", false},
      {"opaque origin", {"main", "about:blank", true}, "host_info", false},
  };
  for (const auto& row : cases) {
    SCOPED_TRACE(row.label);
    // The arguments are an empty object in each row, so the outcome depends on origin and command
    // alone.
    EXPECT_EQ(acl.allows(row.origin, row.command, nlohmann::json::object()), row.allowed);
  }
}

TEST(AccessControlList, OpenerScopeAdmitsOnlyWebMailAndPhoneAddresses) {
  const struct {
    const char* url;
    bool allowed;
  } cases[] = {
      {"https://example.com/a?b#c", true},
      {"http://127.0.0.1:8787/", true},
      {"mailto:someone@example.com", true},
      {"tel:+15550100", true},
      {"mailto:", true},
      {"https:/example.com", false},
      {"HTTPS://example.com", false},
      {"file:///etc/passwd", false},
      {"javascript:alert(1)", false},
      {"ftp://example.com", false},
      {" https://example.com", false},
      {"", false},
  };
  for (const auto& row : cases) {
    SCOPED_TRACE(row.url);
    const bool allowed = std::ranges::any_of(
        kOpenerUrlScope, [&](std::string_view pattern) { return framework::glob_match(pattern, row.url); });
    EXPECT_EQ(allowed, row.allowed);
  }
  // Here the stars take "xx" and "yy" and the last "c" ends the text. Without that "c" the pattern
  // has a letter left over and fails.
  EXPECT_TRUE(framework::glob_match("a*b*c", "axxbyyc"));
  EXPECT_FALSE(framework::glob_match("a*b*c", "axxbyy"));
}

}  // namespace
}  // namespace tovrel
