// The host's commands as the page reaches them: access control first, then the dispatcher.
#include <fmt/core.h>
#include <gtest/gtest.h>

#include "lib/app_config.hpp"
#include "lib/dispatcher.hpp"
#include "support/headless_app.hpp"
#include "support/temp_dir.hpp"

namespace tovrel {
namespace {

using nlohmann::json;
using test::main_window_origin;

test::HeadlessApp make_app() { return test::HeadlessApp(generated_context(framework::AssetTable{}), handle_invoke); }

struct Case {
  const char* label;
  std::string command;
  json args;
  framework::InvokeOrigin origin;
  bool ok;
  json answer;
  bool bytes_payload = false;
};

TEST(Dispatcher, AnswersByNameArgumentsAndOrigin) {
  test::ScopedEnv auto_install("TOVREL_UPDATE_AUTO", nullptr);
  const auto main = main_window_origin();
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
  auto app = make_app();
  for (const auto& row : cases) {
    SCOPED_TRACE(row.label);
    const auto answer = app.call(row.command, row.args, row.origin, row.bytes_payload);
    ASSERT_TRUE(answer.has_value());
    EXPECT_EQ(answer->ok, row.ok);
    EXPECT_EQ(answer->value, row.answer);
  }
}

TEST(Dispatcher, AutoInstallFollowsTheVariableAtEachCall) {
  const struct {
    const char* value;
    bool answer;
  } cases[] = {{"1", true},   {"true", false}, {"01", false},   {" 1", false},
               {"1 ", false}, {"", false},     {nullptr, false}};
  auto app = make_app();
  for (const auto& row : cases) {
    SCOPED_TRACE(row.value ? fmt::format("\"{}\"", row.value) : "unset");
    test::ScopedEnv variable("TOVREL_UPDATE_AUTO", row.value);
    const auto answer = app.call("update_auto_install");
    ASSERT_TRUE(answer.has_value());
    EXPECT_TRUE(answer->ok);
    EXPECT_EQ(answer->value, row.answer);
  }
}

}  // namespace
}  // namespace tovrel
