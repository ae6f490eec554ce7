// Prints the round trip of a command from the page through the bridge, the access control and the
// dispatcher and back, measured in the page of the real window: the same measures as
// bridge_floor_bench. Needs a display (bench.sh uses Xvfb) and the path of a file of 4 MiB inside
// the profile folder ($HOME) for the answer measure.
#include <fmt/core.h>
#include <webkit2/webkit2.h>

#include <string>

#include "app/acl.hpp"
#include "app/app_config.hpp"
#include "app/dispatcher.hpp"
#include "app/run.hpp"
#include "bridge_measure.hpp"
#include "framework/detail.hpp"
#include "framework/plugins/plugins.hpp"
#include "page_script.hpp"

namespace {

void measured(JSCValue* value, const std::string& error, tovrel::framework::AppHandle& app) {
  app.exit(tovrel::bench::print_bridge_figures(value, error) ? 0 : 1);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    fmt::print(stderr, "usage: bridge_bench <file of 4 MiB inside $HOME>\n");
    return 2;
  }
  static const std::string script =
      tovrel::bench::bridge_measure_script("window.__TOVREL_HOST__.invoke", nlohmann::json(argv[1]).dump());
  tovrel::framework::Builder builder;
  builder.plugin(tovrel::framework::process_plugin());
  builder.invoke_handler(tovrel::handle_invoke);
  return tovrel::bench::run_page_script(std::move(builder), script.c_str(), measured);
}
