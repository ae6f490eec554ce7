// Prints the round trip of a command from the page through the bridge, the access control and the
// dispatcher and back, measured in the page of the real window. Needs a display (bench.sh uses Xvfb).
#include <fmt/core.h>
#include <webkit2/webkit2.h>

#include <cstdio>
#include <cstdlib>

#include "framework/detail.hpp"
#include "framework/plugins/plugins.hpp"
#include "lib/acl.hpp"
#include "lib/app_config.hpp"
#include "lib/dispatcher.hpp"
#include "lib/run.hpp"

const tovrel::framework::AssetTable& tovrel_embedded_assets();

namespace {

// Sequential calls first (latency), then a burst of calls in flight at once (throughput).
constexpr const char* kMeasure = R"js(
  const host = window.__TOVREL_HOST__;
  for (let i = 0; i < 50; i++) await host.invoke('update_auto_install');
  const n = 2000;
  let start = performance.now();
  for (let i = 0; i < n; i++) await host.invoke('update_auto_install');
  const sequential = (performance.now() - start) * 1000 / n;
  start = performance.now();
  await Promise.all(Array.from({length: n}, () => host.invoke('update_auto_install')));
  const burst = (performance.now() - start) * 1000 / n;
  const payload = 'x'.repeat(1 << 20);
  start = performance.now();
  for (let i = 0; i < 20; i++) await host.invoke('nope', {payload}).catch(() => 0);
  const large = (performance.now() - start) / 20;
  return [n, sequential, burst, large];
)js";

void measured(GObject* view, GAsyncResult* result, gpointer data) {
  auto* app = static_cast<tovrel::framework::AppHandle*>(data);
  GError* error = nullptr;
  JSCValue* value = webkit_web_view_call_async_javascript_function_finish(WEBKIT_WEB_VIEW(view), result, &error);
  if (value == nullptr) {
    fmt::print("bridge bench failed: {}\n", error ? error->message : "script failed");
    if (error) g_error_free(error);
    app->exit(1);
    return;
  }
  const auto figure = [&](int i) {
    JSCValue* item = jsc_value_object_get_property_at_index(value, i);
    const double number = jsc_value_to_double(item);
    g_object_unref(item);
    return number;
  };
  fmt::print("sequential round trip: {:.1f} us per call ({} calls)\n", figure(1), figure(0));
  fmt::print("burst of {} calls in flight: {:.1f} us per call\n", figure(0), figure(2));
  fmt::print("call carrying 1 MiB of arguments: {:.2f} ms\n", figure(3));
  g_object_unref(value);
  app->exit(0);
}

}  // namespace

int main() {
  tovrel::framework::Builder builder;
  builder.plugin(tovrel::framework::process_plugin());
  builder.invoke_handler(tovrel::handle_invoke);
  static tovrel::framework::AppHandle* running = nullptr;
  builder.setup([](tovrel::framework::AppHandle& app) -> std::expected<void, std::string> {
    if (auto window = tovrel::create_main_window(app); !window) return window;
    running = new tovrel::framework::AppHandle(app);
    WebKitWebView* view = app.internals().windows.at("main")->webview;
    g_signal_connect(view, "load-changed", G_CALLBACK(+[](WebKitWebView* view, WebKitLoadEvent event, gpointer) {
                       if (event != WEBKIT_LOAD_FINISHED) return;
                       webkit_web_view_call_async_javascript_function(view, kMeasure, -1, nullptr, nullptr, nullptr,
                                                                      nullptr, measured, running);
                     }),
                     nullptr);
    return {};
  });
  auto code = builder.run(tovrel::generated_context(tovrel_embedded_assets()));
  if (!code) {
    fmt::print("bridge bench failed: {}\n", code.error());
    return 1;
  }
  return *code;
}
