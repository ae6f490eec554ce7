#pragma once
// Shared by the window benchmarks: opens the main window on the embedded web client and, once its
// page has loaded, runs a script in it and hands the result over.

#include <fmt/core.h>
#include <webkit2/webkit2.h>

#include <string>

#include "app/app_config.hpp"
#include "app/run.hpp"
#include "framework/detail.hpp"

const tovrel::framework::AssetTable& tovrel_embedded_assets();

namespace tovrel::bench {

// Gets the script's value, or null and the error's message; it ends the app (AppHandle::exit).
using ScriptDone = void (*)(JSCValue* value, const std::string& error, framework::AppHandle& app);

// Runs `script` (the body of an async function) once the page has loaded; answers the exit code.
inline int run_page_script(framework::Builder builder, const char* script, ScriptDone done) {
  struct Job {
    const char* script;
    ScriptDone done;
    framework::AppHandle* app = nullptr;
  };
  static Job job;
  job = Job{script, done};
  builder.setup([](framework::AppHandle& app) -> std::expected<void, std::string> {
    if (auto window = create_main_window(app); !window) return window;
    job.app = new framework::AppHandle(app);
    WebKitWebView* view = app.internals().windows.at("main")->webview;
    g_signal_connect(view, "load-changed", G_CALLBACK(+[](WebKitWebView* view, WebKitLoadEvent event, gpointer) {
                       if (event != WEBKIT_LOAD_FINISHED) return;
                       webkit_web_view_call_async_javascript_function(
                           view, job.script, -1, nullptr, nullptr, nullptr, nullptr,
                           [](GObject* source, GAsyncResult* result, gpointer) {
                             GError* error = nullptr;
                             JSCValue* value = webkit_web_view_call_async_javascript_function_finish(
                                 WEBKIT_WEB_VIEW(source), result, &error);
                             job.done(value, error ? error->message : (value ? "" : "script failed"), *job.app);
                             if (error) g_error_free(error);
                             if (value) g_object_unref(value);
                           },
                           nullptr);
                     }),
                     nullptr);
    return {};
  });
  const auto code = builder.run(generated_context(tovrel_embedded_assets()));
  if (!code) {
    fmt::print("the window did not run: {}\n", code.error());
    return 1;
  }
  return *code;
}

}  // namespace tovrel::bench
