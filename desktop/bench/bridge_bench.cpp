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
#include "page_script.hpp"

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

void measured(JSCValue* value, const std::string& error, tovrel::framework::AppHandle& app) {
  if (value == nullptr) {
    fmt::print("bridge bench failed: {}\n", error);
    app.exit(1);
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
  app.exit(0);
}

}  // namespace

int main() {
  tovrel::framework::Builder builder;
  builder.plugin(tovrel::framework::process_plugin());
  builder.invoke_handler(tovrel::handle_invoke);
  return tovrel::bench::run_page_script(std::move(builder), kMeasure, measured);
}
