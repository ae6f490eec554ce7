/*
 * Runs the real application in a window and lets a test drive it from a second thread. The main
 * thread stays in the application's loop, so the helpers post window work to it and wait for the
 * outcome on the calling thread. Page checks all go through eval_js, which returns a script's
 * result as JSON text; wait_for_js repeats it until a condition holds. Signing in, filling the
 * message box and reading pixels build on these.
 */
#include "support/window_harness.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <future>
#include <nlohmann/json.hpp>
#include <thread>

#include "app/app_config.hpp"
#include "app/run.hpp"
#include "framework/detail.hpp"
#include "support/temp_dir.hpp"

const tovrel::framework::AssetTable& tovrel_test_assets();

namespace tovrel::test {

framework::Context test_context() { return generated_context(tovrel_test_assets()); }

// Setup creates the main window and then starts the driver thread, so `drive` always finds a
// window to work with. Returns the application's exit code, or -1 with a test failure when it did
// not run.
int run_window_app(framework::Builder builder, framework::Context context,
                   std::function<void(framework::AppHandle&)> drive, std::chrono::seconds limit) {
  std::thread driver;
  builder.setup([&](framework::AppHandle& app) -> std::expected<void, std::string> {
    if (auto window = create_main_window(app); !window) return window;
    driver = std::thread([app, &drive, limit]() mutable {
      // `drive` gets a thread of its own so that this one can watch the limit. When time runs out
      // the failure is recorded and the application told to exit, but `drive` must still return
      // before the wait below ends.
      auto done = std::async(std::launch::async, [&] { drive(app); });
      if (done.wait_for(limit) != std::future_status::ready) ADD_FAILURE() << "window test ran out of time";
      app.exit(0);
      done.wait();
    });
    return {};
  });
  auto result = builder.run(std::move(context));
  // The driver exists only if setup got as far as starting it. It uses `drive` by reference, so it
  // must end before this function returns.
  if (driver.joinable()) driver.join();
  if (!result) {
    ADD_FAILURE() << "app did not run: " << result.error();
    return -1;
  }
  return *result;
}

// Waiting for the work to finish is what lets the posted lambda capture locals by reference. Call
// it from the driver side, since the caller is held up until the main thread has run the work.
void on_main(framework::AppHandle& app, std::function<void()> work) {
  std::promise<void> done;
  app.post_to_main([&] {
    work();
    done.set_value();
  });
  done.get_future().wait();
}

void add_start_script(framework::AppHandle& app, const std::string& source, const std::string& window) {
  on_main(app, [&] {
    const auto& windows = app.internals().windows;
    const auto it = windows.find(window);
    if (it == windows.end() || it->second->webview == nullptr) return;
    // Runs before the page's own scripts, but only in documents loaded after this call; the page
    // already open is not touched.
    WebKitUserScript* script = webkit_user_script_new(source.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                                      WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
    webkit_user_content_manager_add_script(webkit_web_view_get_user_content_manager(it->second->webview), script);
    // The content manager holds its own reference, so ours can go.
    webkit_user_script_unref(script);
  });
}

// The order matters: the start script must be installed before the load, so that the application
// finds the server and token in localStorage when its own code first runs. The values pass through
// JSON, which quotes and escapes them for the script.
bool open_signed_in(framework::AppHandle& app, const std::string& server, const std::string& token,
                    const std::string& address, const std::string& window) {
  if (!wait_for_page(app, window)) return false;
  add_start_script(app,
                   "localStorage.setItem('tovrel.server', " + nlohmann::json(server).dump() +
                       "); localStorage.setItem('tovrel.token', " + nlohmann::json(token).dump() + ");",
                   window);
  // A mark on the old page's window object, which a new document does not have. Without it the
  // final wait could succeed at once on the old page, which is complete already.
  if (!eval_js(app, "window.__beforeSignedIn = true; return 1;", window)) return false;
  const std::string uri = "tovrel://localhost/" + address;
  on_main(app, [&] {
    const auto& windows = app.internals().windows;
    if (const auto it = windows.find(window); it != windows.end() && it->second->webview != nullptr) {
      webkit_web_view_load_uri(it->second->webview, uri.c_str());
    }
  });
  return wait_for_js(app, "!window.__beforeSignedIn && document.readyState === 'complete'", 30s, window);
}

bool fill_message_box(framework::AppHandle& app, const std::string& text, const std::string& window) {
  // The prototype's setter gets past any `value` property a page framework has put on the element
  // itself, and the bubbling input event then tells the listeners. The 50 ms pause gives the page
  // time to react before the caller goes on.
  const auto filled = eval_js(app,
                              "const box = document.querySelector('.tovrel-chat-input');"
                              "if (!box) return false;"
                              "Object.getOwnPropertyDescriptor(HTMLTextAreaElement.prototype, 'value').set.call(box, " +
                                  nlohmann::json(text).dump() +
                                  ");"
                                  "box.dispatchEvent(new Event('input', {bubbles: true}));"
                                  "await new Promise((r) => setTimeout(r, 50));"
                                  "return true;",
                              window);
  return filled && *filled == "true";
}

namespace {

// Lives on the heap because the script may finish after eval_js has timed out. It is deleted
// exactly once: by eval_finished, or by the posted work when there is no window.
struct EvalCall {
  std::promise<std::expected<std::string, std::string>> result;
};

void eval_finished(GObject* source, GAsyncResult* result, gpointer data) {
  auto* call = static_cast<EvalCall*>(data);
  GError* error = nullptr;
  JSCValue* value = webkit_web_view_call_async_javascript_function_finish(WEBKIT_WEB_VIEW(source), result, &error);
  if (value == nullptr) {
    call->result.set_value(std::unexpected(std::string(error ? error->message : "script failed")));
    if (error) g_error_free(error);
  } else {
    // A script that returns nothing gives undefined, reported as "null". Strings keep their JSON
    // quotes, so a returned ok arrives as "ok" with the quotes included.
    char* json = jsc_value_is_undefined(value) ? nullptr : jsc_value_to_json(value, 0);
    call->result.set_value(std::string(json ? json : "null"));
    g_free(json);
    g_object_unref(value);
  }
  delete call;
}

}  // namespace

// `body` is the body of an async function: it needs `return` to give a value and may use `await`.
// A missing window, a script error and a time-out all come back as the unexpected text.
std::expected<std::string, std::string> eval_js(framework::AppHandle& app, const std::string& body,
                                                const std::string& window, std::chrono::milliseconds timeout) {
  auto* call = new EvalCall;
  auto future = call->result.get_future();
  // The work keeps its own handle: after a time-out it still runs, when the caller may be gone.
  app.post_to_main([app, body, window, call] {
    auto& windows = app.internals().windows;
    const auto it = windows.find(window);
    if (it == windows.end() || it->second->webview == nullptr) {
      call->result.set_value(std::unexpected("no window " + window));
      delete call;
      return;
    }
    webkit_web_view_call_async_javascript_function(it->second->webview, body.c_str(), -1, nullptr, nullptr, nullptr,
                                                   nullptr, eval_finished, call);
  });
  // Giving up does not stop the script; its late result goes into a promise nobody reads any more.
  if (future.wait_for(timeout) != std::future_status::ready) return std::unexpected("script timed out");
  return future.get();
}

// An error or a time-out in one attempt counts as "not yet", so a page that is still loading does
// no harm. An attempt begun just before the deadline may overrun it by up to two seconds. With a
// timeout of zero the condition is never tried.
bool wait_for_js(framework::AppHandle& app, const std::string& condition, std::chrono::milliseconds timeout,
                 const std::string& window) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  while (std::chrono::steady_clock::now() < deadline) {
    // The double negation makes a real boolean of any value, so a condition that gives 5 still
    // compares equal to "true".
    const auto value = eval_js(app, "return !!(" + condition + ");", window, 2s);
    if (value && *value == "true") return true;
    std::this_thread::sleep_for(50ms);
  }
  return false;
}

bool wait_for_page(framework::AppHandle& app, const std::string& window) {
  // The first page of a run starts the web process; in the sanitizer build on a busy machine that alone
  // has taken over ten seconds.
  return wait_for_js(app, "location.origin === 'tovrel://localhost' && document.readyState === 'complete'", 30s,
                     window);
}

// A folder that does not exist yet only sets the error code, and the next pass tries again.
bool wait_for_file_under(const std::filesystem::path& folder, const std::string& name_fragment,
                         const std::string& content, std::chrono::milliseconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  while (std::chrono::steady_clock::now() < deadline) {
    std::error_code error;
    for (auto it = std::filesystem::recursive_directory_iterator(folder, error);
         !error && it != std::filesystem::recursive_directory_iterator(); it.increment(error)) {
      // The fragment is sought in the whole path, so a folder's name can match as well. Empty
      // content matches any file.
      if (it->is_regular_file() && it->path().string().find(name_fragment) != std::string::npos &&
          read_file(it->path()).find(content) != std::string::npos) {
        return true;
      }
    }
    std::this_thread::sleep_for(50ms);
  }
  return false;
}

// Returns red, green and blue row by row: with a width of 10, the pixel 3 right and 2 down from
// the corner is at index 23. The result is empty when the snapshot fails, takes over ten seconds
// or does not cover the whole rectangle.
std::vector<std::array<int, 3>> window_pixels(framework::AppHandle& app, int x, int y, int width, int height) {
  std::vector<std::array<int, 3>> pixels;
  // The promise belongs to the snapshot's callback, which may come after this wait has given up.
  auto* shot = new std::promise<cairo_surface_t*>();
  auto taken = shot->get_future();
  test::on_main(app, [&] {
    webkit_web_view_get_snapshot(
        app.internals().windows.at("main")->webview, WEBKIT_SNAPSHOT_REGION_VISIBLE, WEBKIT_SNAPSHOT_OPTIONS_NONE,
        nullptr,
        [](GObject* view, GAsyncResult* result, gpointer data) {
          std::unique_ptr<std::promise<cairo_surface_t*>> promise(static_cast<std::promise<cairo_surface_t*>*>(data));
          promise->set_value(webkit_web_view_get_snapshot_finish(WEBKIT_WEB_VIEW(view), result, nullptr));
        },
        shot);
  });
  if (taken.wait_for(10s) != std::future_status::ready) return pixels;
  cairo_surface_t* image = taken.get();
  if (image == nullptr) return pixels;
  // Pending drawing must reach memory before the bytes are read directly.
  cairo_surface_flush(image);
  if (cairo_surface_get_type(image) == CAIRO_SURFACE_TYPE_IMAGE && cairo_image_surface_get_width(image) >= x + width &&
      cairo_image_surface_get_height(image) >= y + height) {
    const int stride = cairo_image_surface_get_stride(image);
    const unsigned char* bytes = cairo_image_surface_get_data(image);
    for (int row = y; row < y + height; ++row) {
      for (int column = x; column < x + width; ++column) {
        // Each pixel is one 32-bit number in the machine's byte order, so it is copied whole and
        // then shifted: 0xff336699 gives 51, 102 and 153. Rows are `stride` bytes apart, which can
        // be more than four times the width.
        uint32_t pixel = 0;
        std::memcpy(&pixel, bytes + row * stride + column * 4, sizeof pixel);
        pixels.push_back({static_cast<int>((pixel >> 16) & 0xff), static_cast<int>((pixel >> 8) & 0xff),
                          static_cast<int>(pixel & 0xff)});
      }
    }
  }
  cairo_surface_destroy(image);
  return pixels;
}

}  // namespace tovrel::test
