#pragma once
// Runs the real framework (GTK loop, WebKitGTK window, asset scheme) inside a test. The test's
// steps run on a driver thread while the loop runs on the test's thread.

#include <array>
#include <chrono>
#include <expected>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "framework/app.hpp"
#include "support/temp_dir.hpp"

namespace tovrel::test {

using namespace std::chrono_literals;

// Builds the app from `builder` and `context`; once the loop is ready, opens the "main" window
// entry and calls `drive` on its own thread. The app exits when `drive` returns (or after
// `limit`). Answers the run's exit code.
int run_window_app(framework::Builder builder, framework::Context context,
                   std::function<void(framework::AppHandle&)> drive, std::chrono::seconds limit = 60s);

// The context of the real program, with the small test web client as its asset table.
framework::Context test_context();

// Runs `body` as the body of an async function in the window's top frame and answers the JSON
// text of its result, or the error's message.
std::expected<std::string, std::string> eval_js(framework::AppHandle& app, const std::string& body,
                                                const std::string& window = "main",
                                                std::chrono::milliseconds timeout = 10s);

// Polls `condition` (an expression) until it is true; false after the timeout.
bool wait_for_js(framework::AppHandle& app, const std::string& condition, std::chrono::milliseconds timeout = 10s,
                 const std::string& window = "main");

// Waits until the window shows a page of the application's own origin that has loaded.
bool wait_for_page(framework::AppHandle& app, const std::string& window = "main");

// Waits until a file whose path contains `name_fragment` and whose bytes contain `content`
// appears under `folder`.
bool wait_for_file_under(const std::filesystem::path& folder, const std::string& name_fragment,
                         const std::string& content, std::chrono::milliseconds timeout = 10s);

// Adds a script that runs in the page's own world at the start of every later page load of the
// window's top frame (reload the page for it to see the current one).
void add_start_script(framework::AppHandle& app, const std::string& source, const std::string& window = "main");

// A configuration folder of this test's own for the life of the object, so the window's stored
// data (local storage with the session token among it) is not shared with window tests running
// beside it.
class OwnAppData {
 public:
  OwnAppData() : env_("XDG_CONFIG_HOME", folder_.path().c_str()) {}

 private:
  TempDir folder_;
  ScopedEnv env_;
};

// Opens `address` (relative to the application's origin) signed in to the service at `server`
// with `token`. Both are stored by a start script of every later load, so the page reads them
// however its storage writes are flushed across the navigation. False when the page did not load.
bool open_signed_in(framework::AppHandle& app, const std::string& server, const std::string& token,
                    const std::string& address, const std::string& window = "main");

// Types `text` into the conversation's message box as the page's own input events would carry it
// (the Send button is left to the caller). False when the page has no message box.
bool fill_message_box(framework::AppHandle& app, const std::string& text, const std::string& window = "main");

// Runs `work` on the main thread and waits for it.
void on_main(framework::AppHandle& app, std::function<void()> work);

// The pixels WebKit paints for the visible page, in a box given in the page's coordinates, as RGB
// triples row by row: what the view renders, not what the page believes it drew. They come from a
// snapshot of the view rather than from the screen, where another program's window (other tests'
// windows share the display) may lie over it.
std::vector<std::array<int, 3>> window_pixels(framework::AppHandle& app, int x, int y, int width, int height);

}  // namespace tovrel::test
