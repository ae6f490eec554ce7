/*
 * Takes the application from process start to the end of its event loop. run raises the open file
 * limit, assembles a builder from the plug-ins, the shared update state and the command handler,
 * and only then has a helper thread produce the context that the builder runs with. setup_app is
 * registered as the setup hook; it opens the window before it starts the control bridge and the
 * channel. A failed context build or an error from the event loop ends the process through
 * fail_startup, while a configuration without windows aborts.
 */
#include "app/run.hpp"

#include <fmt/core.h>
#include <pthread.h>
#include <string.h>

#include <cstdio>
#include <cstdlib>
#include <optional>

#include "app/acl.hpp"
#include "app/app_config.hpp"
#include "app/dispatcher.hpp"
#include "control/bridge/serve_bridge.hpp"
#include "control/channel/heartbeat.hpp"
#include "framework/plugins/plugins.hpp"
#include "platform/limits.hpp"
#include "updater_commands/pending_update.hpp"
#include "updater_commands/updater_plugin.hpp"

namespace tovrel {
namespace {

// std::_Exit runs no exit handlers and no static destructors and need not flush streams, so the
// line is flushed by hand first.
[[noreturn]] void fail_startup(const std::string& line) {
  fmt::print(stderr, "{}\n", line);
  std::fflush(stderr);
  std::_Exit(101);
}

// Lives in the stack frame of build_context_on_big_stack. The builder thread writes context and
// the caller reads it only after the join, so no lock is needed.
struct ContextJob {
  const Startup* startup;
  std::optional<framework::Context> context;
};

// The context is one large generated routine; it gets its own thread for the big stack.
void* context_thread_main(void* data) {
  auto* job = static_cast<ContextJob*>(data);
  // An exception must not leave a thread's start routine, as that would terminate the process
  // without the start-up message. It stops here, and the context left empty tells the caller of
  // the failure.
  try {
    job->context = job->startup->build_context(*job->startup->assets);
  } catch (const std::exception& error) {
    fmt::print(stderr, "[startup] {}\n", error.what());
  } catch (...) {
  }
  return nullptr;
}

}  // namespace

framework::Context build_context_on_big_stack(const Startup& startup) {
  ContextJob job{&startup, std::nullopt};
  pthread_attr_t attributes;
  pthread_attr_init(&attributes);
  int error = pthread_attr_setstacksize(&attributes, startup.context_stack);
  pthread_t thread;
  // The pthread calls return their error number instead of setting errno, so one variable carries
  // the first failure and a refused stack size skips the creation.
  if (error == 0) error = pthread_create(&thread, &attributes, context_thread_main, &job);
  pthread_attr_destroy(&attributes);
  if (error != 0) {
    fail_startup(fmt::format("unable to create thread with 8MiB stack: {} (os error {})", strerror(error), error));
  }
  // Linux allows 15 characters for a thread name; this one has 13.
  pthread_setname_np(thread, "context-build");
  // The thread works on job through a plain pointer, so this frame must not be left before the
  // thread has ended.
  pthread_join(thread, nullptr);
  if (!job.context) fail_startup("the generated application context failed during its creation");
  return std::move(*job.context);
}

int run(const framework::AssetTable& assets) {
  return run(Startup{.assets = &assets, .build_context = generated_context});
}

framework::Builder application_builder(std::shared_ptr<PendingUpdate> pending) {
  framework::Builder builder;
  // The plug-ins, in this order: opening URLs, updating, restarting or exiting the process.
  builder.plugin(
      framework::opener_plugin({.open_links = true, .url_scope = {kOpenerUrlScope.begin(), kOpenerUrlScope.end()}}));
  builder.plugin(make_updater_plugin());
  builder.plugin(framework::process_plugin());
  builder.manage(std::move(pending));
  builder.invoke_handler(handle_invoke);
  return builder;
}

int run(const Startup& startup) {
  platform::raise_open_file_limit();
  framework::Builder builder = application_builder(std::make_shared<PendingUpdate>());
  builder.setup(setup_app);

  framework::Context context = build_context_on_big_stack(startup);
  auto result = builder.run(std::move(context));
  if (!result) fail_startup(fmt::format("error while running tovrel application: {}", result.error()));
  return *result;
}

std::expected<void, std::string> create_main_window(framework::AppHandle& app) {
  const auto& windows = app.context().config.windows;
  // front() on an empty vector is undefined behaviour, so this check has to come first.
  if (windows.empty()) {
    fmt::print(stderr, "index out of bounds: the configuration holds no window entry\n");
    std::abort();
  }
  auto builder = framework::WindowBuilder::from_config(app, windows.front());
  if (!builder) return std::unexpected(builder.error());
  builder->on_download([](framework::DownloadEvent, std::string_view) { return true; });
  return builder->build();
}

std::expected<void, std::string> setup_app(framework::AppHandle& app) {
  // A window that cannot be opened ends the setup here, before any background task has been
  // started.
  if (auto window = create_main_window(app); !window) return window;

  std::optional<std::filesystem::path> connection_path, channel_path;
  // Without a data folder both paths stay empty: the bridge is still started, with no connection
  // path, but the channel is not.
  if (const auto folder = app.app_data_dir()) {
    connection_path = *folder / "control.connection.json";
    channel_path = *folder / "control.channel.json";
  }
  control::serve_bridge(app.runtime(), control::load_bridge_config(connection_path));
  if (channel_path) control::start_channel(app.runtime(), *channel_path);
  return {};
}

}  // namespace tovrel
