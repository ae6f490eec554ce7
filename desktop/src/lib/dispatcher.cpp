/*
 * Looks up a call's command name in a fixed table, runs the function found there and answers
 * through the call's responder. handle_invoke decides where that function runs: on the caller's
 * thread or as a task on the app's runtime. Either way run_command does the rest, turning an error
 * text or a standard exception into a rejection. Arguments are decoded inside the table's
 * functions, so a malformed one is rejected before the work behind the command starts.
 */
#include "lib/dispatcher.hpp"

#include <cstdlib>
#include <string_view>

#include "framework/args.hpp"
#include "host_tools/host_tools.hpp"
#include "lib/oauth_login.hpp"
#include "updater_commands/update_commands.hpp"

namespace tovrel {
namespace {

using framework::AppHandle;
using framework::CallArgs;
using nlohmann::json;

using Answer = std::expected<json, std::string>;

// An inline_call body finishes before handle_invoke returns and holds up its caller for that long;
// a task body is spawned and not waited for.
enum class Runs { inline_call, task };

// One row per command: adding a command is one row here plus its argument decoder.
struct Command {
  std::string_view name;
  Runs runs;
  Answer (*body)(const CallArgs& args, AppHandle& app);
  // False for a command whose success ends the process: the call is then never answered.
  bool answers_success = true;
};

// The control operations are not implemented on this platform; get_app_state still checks its
// input first, so a malformed call is told what is wrong with it.
std::expected<void, std::string> check_get_app_state_input(const json& input) {
  if (!input.is_object()) return std::unexpected(framework::invalid_type(input, "struct GetAppStateInput"));
  const auto app = input.find("app");
  if (app == input.end()) return std::unexpected("missing field `app`");
  if (!app->is_string()) return std::unexpected(framework::invalid_type(*app, "a string"));
  return {};
}

// A host tool: its record from the argument `input`, then its body, answered as its record.
template <auto decode, auto body>
Answer host_tool(const CallArgs& args, AppHandle&) {
  // Decoder and body are template arguments, so each instance is a plain function whose address
  // fits the table's `body` pointer.
  auto input = args.read("input", decode);
  if (!input) return std::unexpected(input.error());
  auto output = body(*input);
  if (!output) return std::unexpected(output.error());
  return json(host_tools::to_json(*output));
}

constexpr Command kCommands[] = {
    {"oauth_login", Runs::task,
     [](const CallArgs& args, AppHandle& app) -> Answer {
       auto server = args.text("server");
       if (!server) return std::unexpected(server.error());
       auto provider = args.text("provider");
       if (!provider) return std::unexpected(provider.error());
       return oauth_login(app, *server, *provider);
     }},
    {"host_exec", Runs::inline_call, host_tool<host_tools::decode_exec_input, host_tools::host_exec>},
    {"host_info", Runs::inline_call,
     [](const CallArgs&, AppHandle&) -> Answer { return json(host_tools::to_json(host_tools::host_info())); }},
    {"host_list_dir", Runs::inline_call, host_tool<host_tools::decode_list_dir_input, host_tools::host_list_dir>},
    {"host_read_file", Runs::inline_call, host_tool<host_tools::decode_read_file_input, host_tools::host_read_file>},
    {"host_write_file", Runs::inline_call, host_tool<host_tools::decode_write_file_input, host_tools::host_write_file>},
    {"host_search_files", Runs::inline_call,
     host_tool<host_tools::decode_search_files_input, host_tools::host_search_files>},
    {"update_check", Runs::task,
     [](const CallArgs&, AppHandle& app) -> Answer {
       auto info = update_check(app);
       if (!info) return std::unexpected(info.error());
       // The first dereference opens the result, the second the optional inside it: a check that
       // succeeds with an empty optional is answered as null, not as an error.
       return *info ? json(**info) : json(nullptr);
     }},
    {"update_download", Runs::task, [](const CallArgs&, AppHandle& app) -> Answer { return update_download(app); }},
    {"update_install", Runs::inline_call,
     [](const CallArgs&, AppHandle& app) -> Answer {
       if (auto installed = update_install(app); !installed) return std::unexpected(installed.error());
       return nullptr;
     },
     false},
    {"control_list_apps", Runs::inline_call,
     [](const CallArgs&, AppHandle&) -> Answer {
       return std::unexpected("control: list_apps not implemented on this platform");
     }},
    {"update_auto_install", Runs::inline_call,
     [](const CallArgs&, AppHandle&) -> Answer { return update_auto_install(); }},
    {"control_get_app_state", Runs::inline_call,
     [](const CallArgs& args, AppHandle&) -> Answer {
       if (auto input = args.read("input", check_get_app_state_input); !input) return std::unexpected(input.error());
       return std::unexpected("control: get_app_state not implemented on this platform");
     }},
};

// The pointer leads into a constant table that lives as long as the process, so a spawned task may
// keep it.
const Command* find_command(std::string_view name) {
  for (const auto& command : kCommands) {
    if (command.name == name) return &command;
  }
  return nullptr;
}

void run_command(const Command& command, framework::Invoke& call, AppHandle& app) {
  Answer answer;
  try {
    answer = command.body(CallArgs(call, command.name), app);
  } catch (const std::exception& error) {
    // The exception becomes an ordinary rejection, so the waiting caller still gets an answer.
    answer = std::unexpected(std::string(error.what()));
  }
  if (answer) {
    // Only success can go unanswered; a failed update_install is still rejected below, since the
    // process then goes on.
    if (command.answers_success) call.responder->resolve(std::move(*answer));
  } else {
    call.responder->reject_text(answer.error());
  }
}

}  // namespace

// Needs exactly `1`: an unset variable, `true` or `01` all give false.
bool update_auto_install() {
  const char* value = std::getenv("TOVREL_UPDATE_AUTO");
  return value != nullptr && std::string_view(value) == "1";
}

bool handle_invoke(framework::Invoke& call, AppHandle& app) {
  const Command* command = find_command(call.command);
  // On false the call has been neither moved nor answered, so the caller can still pass it on.
  if (command == nullptr) return false;
  if (command->runs == Runs::task) {
    // The task can outlive this function, so it takes the call by move and its own copy of the app
    // handle rather than the references. The caller's call is moved from after this. `mutable` is
    // needed because run_command takes both by non-const reference.
    app.runtime().spawn([command, call = std::move(call), app]() mutable { run_command(*command, call, app); });
    return true;
  }
  run_command(*command, call, app);
  return true;
}

bool handle_invoke_once(framework::Invoke call, AppHandle app) { return handle_invoke(call, app); }

}  // namespace tovrel
