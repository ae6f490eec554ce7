/*
 * Carries the application from builder to exit code. Builder gathers plug-ins, managed values and
 * hooks, and run() moves them into one shared AppState that AppHandle copies refer to. It then
 * sets up the plug-ins, builds the configured windows, enters the GTK loop and takes everything
 * down in a fixed order. Page calls enter through dispatch(), while post_to_main() brings work
 * from other threads to the loop; exit() uses it too.
 */
#include "framework/app.hpp"

#include <fmt/core.h>
#include <spawn.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

#include "framework/access_control.hpp"
#include "framework/detail.hpp"
#include "framework/plugins/plugins.hpp"
#include "platform/paths.hpp"

// Passed to posix_spawn in restart(), so the new copy inherits this process's environment.
extern char** environ;

namespace tovrel::framework {

using detail::AppState;

const Context& AppHandle::context() const { return state_->context; }

Runtime& AppHandle::runtime() const { return *state_->runtime; }

// Values are keyed by the type they were stored under, which is what lets state<T>() cast the
// untyped pointer back to T.
std::shared_ptr<void> AppHandle::find_state(std::type_index type) const {
  const auto it = state_->managed.find(type);
  return it == state_->managed.end() ? nullptr : it->second;
}

void AppHandle::post_to_main(std::function<void()> work) const {
  // GLib carries a single pointer, so the function is boxed on the heap; the destroy callback
  // below frees it after the call.
  auto* boxed = new std::function<void()>(std::move(work));
  g_main_context_invoke_full(
      nullptr, G_PRIORITY_DEFAULT,
      [](gpointer data) -> gboolean {
        (*static_cast<std::function<void()>*>(data))();
        return G_SOURCE_REMOVE;
      },
      boxed, [](gpointer data) { delete static_cast<std::function<void()>*>(data); });
}

std::expected<std::filesystem::path, std::string> AppHandle::app_data_dir() const {
  const auto roaming = platform::roaming_app_data_dir();
  if (!roaming) return std::unexpected("unknown path");
  return *roaming / state_->context.config.identifier;
}

void AppHandle::dispatch(Invoke call) const {
  // Plug-ins and the handler take a mutable handle, which this const method cannot give of itself,
  // so they get a copy sharing the same state.
  AppHandle app = *this;
  const auto& acl = state_->context.access_control;
  if (acl && !acl->allows(call.origin, call.command, call.args)) {
    call.responder->reject_text(fmt::format("Command {} not allowed by ACL", call.command));
    return;
  }
  if (call.command.starts_with("plugin:")) {
    // Skips the 7 characters of "plugin:". For "plugin:opener|open_url" the rest is
    // "opener|open_url", the bar is at 6, and the parts are "opener" and "open_url". Both are
    // views into call.command, so that string must stay unchanged while a plug-in uses them.
    const std::string_view rest = std::string_view(call.command).substr(7);
    const size_t bar = rest.find('|');
    if (bar != std::string_view::npos) {
      const std::string_view plugin_name = rest.substr(0, bar), command = rest.substr(bar + 1);
      for (const auto& plugin : state_->plugins) {
        // A plug-in that answers false does not end the search: a later one with the same name may
        // still take the command.
        if (plugin->name() == plugin_name && plugin->invoke(command, call, app)) return;
      }
    }
    // Names with the "plugin:" prefix end here and are not offered to the command handler.
    call.responder->reject_text(fmt::format("Command {} not found", call.command));
    return;
  }
  // The handler gets the call by reference; when it answers false it must have left the responder
  // in place, because the refusal below still uses it.
  if (!state_->handler || !state_->handler(call, app)) {
    call.responder->reject_text(fmt::format("Command {} not found", call.command));
  }
}

void AppHandle::exit(int code) const {
  // Posted so that the exit fields are written on the main thread; the captured state keeps them
  // alive until then.
  post_to_main([state = state_, code] {
    state->exit_code = code;
    // Covers an exit asked for before the loop runs, for example from a plug-in's setup: there is
    // no loop to quit yet, so run() reads this flag and skips gtk_main.
    state->quitting = true;
    if (gtk_main_level() > 0) gtk_main_quit();
  });
}

void AppHandle::restart() const {
  const auto executable = platform::current_executable();
  if (executable) {
    const std::string program = executable->string();
    char* argv[] = {const_cast<char*>(program.c_str()), nullptr};
    pid_t pid;
    if (posix_spawn(&pid, program.c_str(), nullptr, nullptr, argv, environ) != 0) {
      fmt::print(stderr, "[framework] cannot restart {}\n", program);
    }
  }
  exit(0);
}

Builder::Builder() = default;
Builder::~Builder() = default;
Builder::Builder(Builder&&) noexcept = default;

Builder& Builder::plugin(std::unique_ptr<Plugin> plugin) {
  plugins_.push_back(std::move(plugin));
  return *this;
}

bool Builder::manage_erased(std::type_index type, std::shared_ptr<void> value) {
  return managed_.emplace(type, std::move(value)).second;
}

Builder& Builder::invoke_handler(InvokeHandler handler) {
  handler_ = std::move(handler);
  return *this;
}

Builder& Builder::setup(SetupHook hook) {
  setup_ = std::move(hook);
  return *this;
}

// Moves the builder's contents out, so a builder serves for one run. Errors come back as text only
// up to the window builds; after that the answer is the exit code.
std::expected<int, std::string> Builder::run(Context context) {
  if (!gtk_init_check(nullptr, nullptr)) return std::unexpected("failed to initialize GTK: no display");

  auto state = std::make_shared<AppState>();
  state->context = std::move(context);
  state->plugins = std::move(plugins_);
  // The window plug-in is part of the core: every application has it.
  state->plugins.insert(state->plugins.begin(), window_plugin());
  state->managed = std::move(managed_);
  state->handler = std::move(handler_);
  state->runtime = std::make_unique<Runtime>();
  AppHandle app(state);

  // Plug-ins are set up before any configured window is built, the window plug-in first because it
  // was inserted at the front.
  for (const auto& plugin : state->plugins) plugin->setup(app);

  for (const auto& entry : state->context.config.windows) {
    if (!entry.create) continue;
    auto builder = WindowBuilder::from_config(app, entry);
    if (!builder) return std::unexpected(builder.error());
    if (auto built = builder->build(); !built) return std::unexpected(built.error());
  }

  // The setup hook runs once the loop is ready.
  struct SetupCall {
    AppHandle app;
    SetupHook hook;
  };
  // An idle source queued now is not run until the loop turns, after the windows above were built.
  // The destroy callback owns the SetupCall.
  g_idle_add_full(
      G_PRIORITY_HIGH,
      [](gpointer data) -> gboolean {
        auto* call = static_cast<SetupCall*>(data);
        if (call->hook) {
          if (auto result = call->hook(call->app); !result) {
            fmt::print(stderr, "Failed to setup app: error encountered during setup hook: {}\n", result.error());
            std::fflush(stderr);
            // _Exit runs no destructors or atexit handlers and need not flush streams, hence the
            // explicit flush before it.
            std::_Exit(101);
          }
        }
        return G_SOURCE_REMOVE;
      },
      new SetupCall{app, std::move(setup_)}, [](gpointer data) { delete static_cast<SetupCall*>(data); });

  if (!state->quitting) gtk_main();

  // Destroy windows while the loop's objects are still alive, then stop background work.
  for (auto& [label, window] : state->windows) {
    if (window->window) gtk_widget_destroy(window->window);
  }
  state->windows.clear();
  // Dropping the web context lets WebKit write website data (local storage) to disk.
  if (state->web_context) {
    g_object_unref(state->web_context);
    state->web_context = nullptr;
  }
  while (gtk_events_pending()) gtk_main_iteration_do(FALSE);
  // Background tasks end with the program: wait briefly for them, and leave alone any that
  // still run (a sign-in waiting for its browser) rather than holding the exit.
  if (!state->runtime->stop_within(std::chrono::seconds(1))) (void)state->runtime.release();
  return state->exit_code;
}

bool is_app_origin(std::string_view url) {
  if (!url.starts_with(kAppOrigin)) return false;
  const std::string_view rest = url.substr(kAppOrigin.size());
  return rest.empty() || rest.front() == '/' || rest.front() == '?' || rest.front() == '#';
}

std::string window_address(std::string_view entry_url) {
  if (entry_url.find("://") != std::string_view::npos) return std::string(entry_url);
  while (entry_url.starts_with('/')) entry_url.remove_prefix(1);
  return fmt::format("{}/{}", kAppOrigin, entry_url);
}

}  // namespace tovrel::framework
