/*
 * Maps a command name from the page to a body and sends that body's result back through the call's
 * responder. handle_invoke() finds the row in kCommands, then either runs it on the calling thread
 * or moves the call to the runtime's blocking pool; both ways end in run_command(), which turns
 * the body's value, error text or exception into the answer. Bodies read their arguments through
 * CallArgs and do not touch the responder themselves. The table is constant, so the dispatcher
 * keeps no state between calls.
 */
#include "app/dispatcher.hpp"

#include <cstdlib>
#include <string_view>

#include "app/oauth_login.hpp"
#include "control/channel/channel_commands.hpp"
#include "control/inputs.hpp"
#include "control/operations.hpp"
#include "control/results.hpp"
#include "framework/args.hpp"
#include "host_tools/host_tools.hpp"
#include "updater_commands/update_commands.hpp"

namespace tovrel {
namespace {

using framework::AppHandle;
using framework::CallArgs;
using json = nlohmann::ordered_json;

using Answer = std::expected<json, std::string>;

// An inline_call runs on the thread that called handle_invoke() and holds it until the body
// returns; a task is handed to the blocking pool and handle_invoke() returns at once.
enum class Runs { inline_call, task };

// One row per command: adding a command is one row here plus its argument decoder.
struct Command {
  std::string_view name;
  Runs runs;
  // A plain function pointer, so a row can hold a template instance or a lambda without captures,
  // and whatever a body needs must come in through its two parameters.
  Answer (*body)(const CallArgs& args, AppHandle& app);
  // False for a command whose success ends the process: the call is then never answered.
  bool answers_success = true;
};

// A host tool: its record from the argument `input`, then its body, answered as its record.
template <auto decode, auto body>
Answer host_tool(const CallArgs& args, AppHandle& app) {
  // The decoder and the body are template arguments, so each tool gets its own function that fits
  // the table's pointer type. A decoding error returns before the body runs, so a malformed record
  // has no effect on the host.
  auto input = args.read("input", decode);
  if (!input) return std::unexpected(input.error());
  // Without a roaming folder there is no own data to keep the tools away from.
  auto output = body(*input, app.app_data_dir().value_or(std::filesystem::path()));
  if (!output) return std::unexpected(output.error());
  return host_tools::to_json(*output);
}

// A desktop-control operation: its input record from the argument `input`, then the operation.
template <class Input, auto operation>
Answer control_command(const CallArgs& args, AppHandle&) {
  // Differs from host_tool in that the operation takes the decoded record by move and gets no
  // application handle.
  auto input = args.read("input", control::decode_input_value<Input>);
  if (!input) return std::unexpected(input.error());
  auto result = operation(std::move(*input));
  if (!result) return std::unexpected(result.error());
  // The control subsystem writes its results as JSON text, so the text is parsed back into a value
  // for the responder. The ordered json type keeps the keys in the order they were written; a
  // parse failure throws and is caught in run_command().
  return json::parse(control::to_json(*result));
}

// Row order carries no meaning except for duplicates: find_command() takes the first match, so a
// second row with the same name would be unreachable.
constexpr Command kCommands[] = {
    {"oauth_login", Runs::task,
     [](const CallArgs& args, AppHandle& app) -> Answer {
       // Arguments are read one at a time and the first bad one ends the call, so when both are
       // wrong the refusal names the server.
       auto server = args.text("server");
       if (!server) return std::unexpected(server.error());
       auto provider = args.text("provider");
       if (!provider) return std::unexpected(provider.error());
       auto token = oauth_login(app, *server, *provider);
       if (!token) return std::unexpected(token.error());
       return *token;
     }},
    {"host_exec", Runs::inline_call, host_tool<host_tools::decode_exec_input, host_tools::host_exec>},
    {"host_info", Runs::inline_call,
     [](const CallArgs&, AppHandle&) -> Answer { return host_tools::to_json(host_tools::host_info()); }},
    {"host_list_dir", Runs::inline_call, host_tool<host_tools::decode_list_dir_input, host_tools::host_list_dir>},
    {"host_read_file", Runs::inline_call, host_tool<host_tools::decode_read_file_input, host_tools::host_read_file>},
    {"host_write_file", Runs::inline_call, host_tool<host_tools::decode_write_file_input, host_tools::host_write_file>},
    {"host_search_files", Runs::inline_call,
     host_tool<host_tools::decode_search_files_input, host_tools::host_search_files>},
    {"update_check", Runs::task,
     [](const CallArgs&, AppHandle& app) -> Answer {
       auto info = update_check(app);
       if (!info) return std::unexpected(info.error());
       // There are three outcomes here: an error rejects the call, an empty optional resolves it
       // with JSON null, and a found update resolves it with its record.
       return *info ? json(**info) : json(nullptr);
     }},
    {"update_download", Runs::task, [](const CallArgs&, AppHandle& app) -> Answer { return update_download(app); }},
    {"update_install", Runs::inline_call,
     [](const CallArgs&, AppHandle& app) -> Answer {
       // A failure still reaches the page as a rejection; the flag below the body suppresses the
       // answer to a success only.
       if (auto installed = update_install(app); !installed) return std::unexpected(installed.error());
       return nullptr;
     },
     false},
    {"control_status", Runs::inline_call,
     [](const CallArgs&, AppHandle& app) -> Answer {
       // No argument is read, so whatever the page sends along is ignored; the stored
       // configuration is loaded afresh on each call.
       return json::parse(control::to_json(control::load_channel_config(app)));
     }},
    {"control_connect", Runs::inline_call,
     [](const CallArgs& args, AppHandle& app) -> Answer {
       auto server_url = args.text("serverUrl");
       if (!server_url) return std::unexpected(server_url.error());
       auto user_token = args.text("userToken");
       if (!user_token) return std::unexpected(user_token.error());
       auto target_asset_id = args.text("targetAssetId");
       if (!target_asset_id) return std::unexpected(target_asset_id.error());
       // Saving starts after all three texts have been read, so a call with a missing one leaves
       // the stored configuration as it was. The heartbeat fields are optional and do not cause a
       // refusal here.
       auto saved = control::save_channel_config(app, std::move(*server_url), std::move(*user_token),
                                                 std::move(*target_asset_id), args.optional_value("heartbeatFields"));
       if (!saved) return std::unexpected(saved.error());
       return nullptr;
     }},
    {"control_list_apps", Runs::inline_call,
     [](const CallArgs&, AppHandle&) -> Answer {
       return std::unexpected("control: list_apps not implemented on this platform");
     }},
    {"control_set_value", Runs::inline_call, control_command<control::SetValueInput, control::set_value>},
    {"control_type_text", Runs::inline_call, control_command<control::TypeTextInput, control::type_text>},
    {"control_press_key", Runs::inline_call, control_command<control::PressKeyInput, control::press_key>},
    {"update_auto_install", Runs::inline_call,
     [](const CallArgs&, AppHandle&) -> Answer { return update_auto_install(); }},
    {"control_get_app_state", Runs::inline_call,
     [](const CallArgs& args, AppHandle&) -> Answer {
       // The input is checked in full, then the answer is fixed on this platform.
       auto input = args.read("input", control::decode_input_value<control::GetAppStateInput>);
       if (!input) return std::unexpected(input.error());
       return std::unexpected("control: get_app_state not implemented on this platform");
     }},
    {"control_perform_action", Runs::inline_call,
     control_command<control::PerformActionInput, control::perform_action>},
};

// Compares names exactly. The returned pointer refers to the static table and therefore stays
// valid after the call, which the task branch of handle_invoke() relies on.
const Command* find_command(std::string_view name) {
  for (const auto& command : kCommands) {
    if (command.name == name) return &command;
  }
  return nullptr;
}

// Shared by both ways of running, so errors look the same to the page. An exception derived from
// std::exception becomes a rejection with its text instead of escaping into the bridge or the
// pool.
void run_command(const Command& command, framework::Invoke& call, AppHandle& app) {
  Answer answer;
  try {
    answer = command.body(CallArgs(call, command.name), app);
  } catch (const std::exception& error) {
    answer = std::unexpected(std::string(error.what()));
  }
  // A null JSON value still counts as success, because the test asks whether the expected holds a
  // value and not what that value is.
  if (answer) {
    if (command.answers_success) call.responder->resolve(std::move(*answer));
  } else {
    call.responder->reject_text(answer.error());
  }
}

}  // namespace

// An unset variable and values such as "true" or "01" all give false.
bool update_auto_install() {
  const char* value = std::getenv("TOVREL_UPDATE_AUTO");
  return value != nullptr && std::string_view(value) == "1";
}

bool handle_invoke(framework::Invoke& call, AppHandle& app) {
  const Command* command = find_command(call.command);
  if (command == nullptr) return false;
  // The closure takes the call by move and the handle by copy, so it refers to nothing on the
  // caller's stack. After a true result from this branch the caller's call is moved from and must
  // not be answered or read.
  if (command->runs == Runs::task) {
    // The task bodies wait on the network or the browser; they wait on the blocking pool so the
    // runtime's workers stay free for the control interface.
    app.runtime().spawn_blocking(
        [command, call = std::move(call), app]() mutable { run_command(*command, call, app); });
    return true;
  }
  run_command(*command, call, app);
  return true;
}

// The parameters die on return, which is fine for a task as well, because handle_invoke() has by
// then moved the call into the closure.
bool handle_invoke_once(framework::Invoke call, AppHandle app) { return handle_invoke(call, app); }

}  // namespace tovrel
