// The host's commands as the page reaches them: access control first, then the dispatcher.
#include <fcntl.h>

#include <fmt/core.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <span>

#include "app/app_config.hpp"
#include "app/dispatcher.hpp"
#include "support/headless_app.hpp"
#include "support/host_home.hpp"
#include "support/temp_dir.hpp"

namespace tovrel {
namespace {

using nlohmann::json;
using test::main_window_origin;

// The app is returned as a temporary and built directly in the caller's variable, so HeadlessApp
// need not be movable. Its asset table is empty because these tests call commands and load no
// page.
test::HeadlessApp make_app() { return test::HeadlessApp(generated_context(framework::AssetTable{}), handle_invoke); }

// One call and its expected answer. When `ok` is false, `answer` holds the error text as a JSON
// string; otherwise it holds the command's value.
struct Case {
  const char* label;
  std::string command;
  json args;
  framework::InvokeOrigin origin;
  bool ok;
  nlohmann::ordered_json answer;  // records in their own key order
  // Last and with a default, so that only the rows that send bytes have to mention it.
  bool bytes_payload = false;
};

// Rows run in order against the same app, so files written by one row are there for the next. A
// call without any answer ends the whole table, because the ASSERT returns from this function.
void expect_answers(test::HeadlessApp& app, std::span<const Case> cases) {
  for (const auto& row : cases) {
    SCOPED_TRACE(row.label);
    const auto answer = app.call(row.command, row.args, row.origin, row.bytes_payload);
    ASSERT_TRUE(answer.has_value());
    EXPECT_EQ(answer->ok, row.ok);
    EXPECT_EQ(answer->value, row.answer);
  }
}

TEST(Dispatcher, AnswersByNameArgumentsAndOrigin) {
  // A null value unsets the variable for this test, so `update_auto_install` answers false
  // whatever the surrounding environment holds. In the table, `true, false` thus means a
  // successful call whose value is false.
  test::ScopedEnv auto_install("TOVREL_UPDATE_AUTO", nullptr);
  const auto main = main_window_origin();
  // Access is decided before the name is looked up: from another origin even the unknown `nope` is
  // refused by the ACL, while from the main window it is not found. Origin, window label and top
  // frame must all fit, and the host is compared whole, so `localhost.example.com` fails. Names
  // are matched exactly, including case and blanks. A missing `input` and a null one give
  // different messages, and a bytes payload matters only to a command that reads an argument.
  // Valid inputs get as far as the operation, which answers that it is not implemented.
  const Case cases[] = {
      {"known command", "update_auto_install", json::object(), main, true, false},
      {"extra keys are ignored", "update_auto_install", {{"server", "x"}, {"input", nullptr}}, main, true, false},
      {"unknown name", "nope", json::object(), main, false, "Command nope not found"},
      {"name differs in case", "Update_auto_install", json::object(), main, false,
       "Command Update_auto_install not found"},
      {"name with a trailing blank", "update_auto_install ", json::object(), main, false,
       "Command update_auto_install  not found"},
      {"empty name", "", json::object(), main, false, "Command  not found"},
      {"list apps with any arguments",
       "control_list_apps",
       {{"app", "Finder"}, {"n", 1}},
       main,
       false,
       "control: list_apps not implemented on this platform"},
      {"get app state without input", "control_get_app_state", json::object(), main, false,
       "invalid args `input` for command `control_get_app_state`: command control_get_app_state missing required "
       "key input"},
      {"get app state with null input",
       "control_get_app_state",
       {{"input", nullptr}},
       main,
       false,
       "invalid args `input` for command `control_get_app_state`: invalid type: null, expected struct "
       "GetAppStateInput"},
      {"get app state with an array",
       "control_get_app_state",
       {{"input", {"Finder"}}},
       main,
       false,
       "invalid args `input` for command `control_get_app_state`: invalid type: sequence, expected struct "
       "GetAppStateInput"},
      {"get app state without app",
       "control_get_app_state",
       {{"input", {{"App", "Finder"}}}},
       main,
       false,
       "invalid args `input` for command `control_get_app_state`: missing field `app`"},
      {"get app state with a number for app",
       "control_get_app_state",
       {{"input", {{"app", 5}}}},
       main,
       false,
       "invalid args `input` for command `control_get_app_state`: invalid type: integer `5`, expected a string"},
      {"get app state with a valid input",
       "control_get_app_state",
       {{"input", {{"app", ""}, {"extra", {{"nested", {1, 2}}}}}}},
       main,
       false,
       "control: get_app_state not implemented on this platform"},
      {"get app state with a depth out of range",
       "control_get_app_state",
       {{"input", {{"app", "A"}, {"max_depth", -1}}}},
       main,
       false,
       "invalid args `input` for command `control_get_app_state`: invalid value: integer `-1`, expected u32"},
      {"perform action without confirm",
       "control_perform_action",
       {{"input", {{"app", "A"}, {"element_id", "e1"}, {"action", "press"}}}},
       main,
       false,
       "control: perform_action not implemented on this platform"},
      {"perform action with a null confirm",
       "control_perform_action",
       {{"input", {{"app", "A"}, {"element_id", "e1"}, {"action", "press"}, {"confirm", nullptr}}}},
       main,
       false,
       "invalid args `input` for command `control_perform_action`: invalid type: null, expected a boolean"},
      {"set value",
       "control_set_value",
       {{"input", {{"app", "A"}, {"element_id", "e1"}, {"value", "v"}}}},
       main,
       false,
       "control: set_value not implemented on this platform"},
      {"type text without text",
       "control_type_text",
       {{"input", {{"app", "A"}}}},
       main,
       false,
       "invalid args `input` for command `control_type_text`: missing field `text`"},
      {"press key",
       "control_press_key",
       {{"input", {{"app", "A"}, {"key", "Enter"}}}},
       main,
       false,
       "control: press_key not implemented on this platform"},
      {"bytes payload", "control_get_app_state", json::object(), main, false,
       "invalid args `input` for command `control_get_app_state`: command control_get_app_state expected a value "
       "for key input but the IPC call used a bytes payload",
       true},
      {"bytes payload to a command without arguments", "update_auto_install", json::object(), main, true, false, true},
      {"another origin", "update_auto_install", json::object(), main_window_origin("https://example.com/"), false,
       "Command update_auto_install not allowed by ACL"},
      {"another origin, unknown name", "nope", json::object(), main_window_origin("http://127.0.0.1:8787/"), false,
       "Command nope not allowed by ACL"},
      {"a host that only starts like ours", "update_auto_install", json::object(),
       main_window_origin("tovrel://localhost.example.com/"), false, "Command update_auto_install not allowed by ACL"},
      {"another window", "update_auto_install", json::object(),
       framework::InvokeOrigin{.window_label = "other", .url = "tovrel://localhost/", .top_frame = true}, false,
       "Command update_auto_install not allowed by ACL"},
      {"a frame", "update_auto_install", json::object(),
       framework::InvokeOrigin{.window_label = "main", .url = "tovrel://localhost/", .top_frame = false}, false,
       "Command update_auto_install not allowed by ACL"},
      {"granted plug-in command reaches the plug-ins", "plugin:updater|check", json::object(), main, false,
       "Command plugin:updater|check not found"},
      {"plug-in command outside the grant",
       "plugin:window|set_title",
       {{"value", "x"}},
       main,
       false,
       "Command plugin:window|set_title not allowed by ACL"},
      {"app command outside the grant", "plugin:app|app_hide", json::object(), main, false,
       "Command plugin:app|app_hide not allowed by ACL"},
      {"opening local paths",
       "plugin:opener|open_path",
       {{"path", "/etc"}},
       main,
       false,
       "Command plugin:opener|open_path not allowed by ACL"},
  };
  // One app serves all rows, so a refused call must not disturb the ones after it.
  auto app = make_app();
  expect_answers(app, cases);
}

// Only the exact text `1` turns the setting on; `true`, `01` and a `1` with a blank on either side
// all leave it off, as do an empty and an unset variable.
TEST(Dispatcher, AutoInstallFollowsTheVariableAtEachCall) {
  const struct {
    const char* value;
    bool answer;
  } cases[] = {{"1", true},   {"true", false}, {"01", false},   {" 1", false},
               {"1 ", false}, {"", false},     {nullptr, false}};
  // The app is built before the loop sets the variable. A value read once at startup would give
  // the same answer in every row and fail the test.
  auto app = make_app();
  for (const auto& row : cases) {
    // The quotes make blanks visible in the trace, and the null row needs a label of its own
    // because a null pointer cannot be formatted as text.
    SCOPED_TRACE(row.value ? fmt::format("\"{}\"", row.value) : "unset");
    // Lives for one pass of the loop, so each row's value is gone before the next is set.
    test::ScopedEnv variable("TOVREL_UPDATE_AUTO", row.value);
    const auto answer = app.call("update_auto_install");
    ASSERT_TRUE(answer.has_value());
    EXPECT_TRUE(answer->ok);
    EXPECT_EQ(answer->value, row.answer);
  }
}

// The host tools work on real files under a test home, so the table covers decoding, the path
// policy and the finished records in one go.
TEST(Dispatcher, HostToolsDecodeTheirInputAndAnswerTheirRecords) {
  // Must outlive the app and the calls below, since `~` in their paths stands for this folder.
  test::HostHome home;
  home.write("x.txt", "hello");
  // Access time first, then modification time. Both are fixed, so that `modified_unix` in the
  // search row can be compared with a constant.
  const timespec times[2] = {{1000000000, 0}, {1000000000, 0}};
  // The path returned by write() is a temporary; it lives until the end of this full expression,
  // so its c_str() is still valid during the call.
  utimensat(AT_FDCWD, home.write("found.md", "# a").c_str(), times, 0);
  const auto main = main_window_origin();
  // Only faults in the arguments carry this prefix. Refusals by the tool itself, such as a path
  // outside the home folder, come without it.
  const std::string read_prefix = "invalid args `input` for command `host_read_file`: ";
  // An input may be an object or an array by position. `~/x.txt`, 1, 2 skips one byte of `hello`
  // and takes two, giving `el`; `size_bytes` stays 5 for the whole file, and `truncated` is true
  // because `lo` is left over. A short array fails for write but passes for search, and a fourth
  // element is too many for exec. The app's own data folder is refused although it lies inside the
  // home. `*.MD` finds `found.md`, so case is ignored. A command that exits with 3 is still a
  // successful call.
  const Case cases[] = {
      {"read without input", "host_read_file", json::object(), main, false,
       read_prefix + "command host_read_file missing required key input"},
      {"read with null input",
       "host_read_file",
       {{"input", nullptr}},
       main,
       false,
       read_prefix + "invalid type: null, expected struct ReadFileInput"},
      {"read by key",
       "host_read_file",
       {{"input", {{"path", "~/x.txt"}, {"offset", nullptr}}}},
       main,
       true,
       {{"path", home.expand("{home}/x.txt")},
        {"content", "hello"},
        {"encoding", "utf8"},
        {"mime_type", "text/plain"},
        {"size_bytes", 5},
        {"truncated", false}}},
      {"read by position",
       "host_read_file",
       {{"input", {"~/x.txt", 1, 2}}},
       main,
       true,
       {{"path", home.expand("{home}/x.txt")},
        {"content", "el"},
        {"encoding", "utf8"},
        {"mime_type", "text/plain"},
        {"size_bytes", 5},
        {"truncated", true}}},
      {"read refused by the policy",
       "host_read_file",
       {{"input", {{"path", "/etc/hostname"}}}},
       main,
       false,
       home.expand("path is outside the accessible area ({home}): /etc/hostname")},
      {"own data folder refused",
       "host_read_file",
       {{"input", {{"path", "~/.config/dev.tovrel.desktop/control.connection.json"}}}},
       main,
       false,
       home.expand("access to credential and key material is blocked on this machine: "
                   "{home}/.config/dev.tovrel.desktop/control.connection.json")},
      {"write with a short array",
       "host_write_file",
       {{"input", {"~/w.txt"}}},
       main,
       false,
       "invalid args `input` for command `host_write_file`: invalid length 1, expected struct WriteFileInput with 3 "
       "elements"},
      {"write",
       "host_write_file",
       {{"input", {{"path", "~/w.txt"}, {"content", "hi"}}}},
       main,
       true,
       {{"path", home.expand("{home}/w.txt")}, {"bytes_written", 2}}},
      {"list with a text for a boolean",
       "host_list_dir",
       {{"input", {{"path", "~"}, {"include_hidden", "yes"}}}},
       main,
       false,
       "invalid args `input` for command `host_list_dir`: invalid type: string \"yes\", expected a boolean"},
      {"search with a negative cap",
       "host_search_files",
       {{"input", {{"path", "~"}, {"pattern", "*"}, {"max_results", -1}}}},
       main,
       false,
       "invalid args `input` for command `host_search_files`: invalid value: integer `-1`, expected usize"},
      {"search",
       "host_search_files",
       {{"input", {"~", "*.MD"}}},
       main,
       true,
       {{"matches",
         {{{"name", "found.md"},
           {"path", home.expand("{home}/found.md")},
           {"is_dir", false},
           {"size_bytes", 3},
           {"modified_unix", 1000000000}}}},
        {"truncated", false}}},
      {"exec with too many elements",
       "host_exec",
       {{"input", {"echo", nullptr, 5, 1}}},
       main,
       false,
       "invalid args `input` for command `host_exec`: invalid length 4, expected fewer elements in array"},
      {"exec of blanks", "host_exec", {{"input", {{"command", "  "}}}}, main, false, "command is required"},
      {"exec",
       "host_exec",
       {{"input", {{"command", "printf hi; exit 3"}}}},
       main,
       true,
       {{"stdout", "hi"}, {"stderr", ""}, {"exit_code", 3}, {"truncated", false}, {"timed_out", false}}},
  };
  // Built only after the home and its files are in place.
  auto app = make_app();
  expect_answers(app, cases);

  // host_info has no use for the `server` key and must answer as if it had not been sent. Its
  // record is checked by single fields instead of as a whole, unlike the rows above.
  const auto info = app.call("host_info", {{"server", "ignored"}});
  ASSERT_TRUE(info.has_value());
  EXPECT_TRUE(info->ok);
  // Ties this test to Linux; on another platform the expected name would have to change.
  EXPECT_EQ(info->value["platform"], "linux");
  // The working folder reported to the page is the home folder itself, the same one that `~`
  // stands for in the rows above.
  EXPECT_EQ(info->value["workdir"], home.path().string());
}

}  // namespace
}  // namespace tovrel
