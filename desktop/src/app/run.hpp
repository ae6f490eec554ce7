#pragma once

#include <cstddef>
#include <expected>
#include <functional>
#include <memory>
#include <string>

#include "framework/app.hpp"
#include "updater_commands/pending_update.hpp"

namespace tovrel {

inline constexpr size_t kContextThreadStack = 8 * 1024 * 1024;

// What start-up is built from; tests replace parts of it to reach the failure paths.
struct Startup {
  const framework::AssetTable* assets = nullptr;
  std::function<framework::Context(const framework::AssetTable&)> build_context;
  size_t context_stack = kContextThreadStack;
};

// Builds the generated context on a thread of its own with the large stack it needs; on failure
// prints one line and ends the process with code 101.
framework::Context build_context_on_big_stack(const Startup& startup);

// The application as it runs: its plug-ins, the managed update state and the command handler;
// the setup hook is left to the caller.
framework::Builder application_builder(std::shared_ptr<PendingUpdate> pending);

// Builds the application and runs its event loop until it ends; answers the process exit code.
// Start-up failures print one line on standard error and end the process with code 101.
int run(const framework::AssetTable& assets);
int run(const Startup& startup);

// The setup hook: opens the main window and starts the background tasks.
std::expected<void, std::string> setup_app(framework::AppHandle& app);
std::expected<void, std::string> create_main_window(framework::AppHandle& app);

}  // namespace tovrel
