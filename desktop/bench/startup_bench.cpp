// Prints how fast the embedded web client is served and how long the program takes from start to
// the first paint of its page. Needs a display for the second figure (bench.sh uses Xvfb).
#include <fmt/core.h>
#include <unistd.h>
#include <webkit2/webkit2.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <sstream>

#include "app/app_config.hpp"
#include "app/run.hpp"
#include "framework/detail.hpp"
#include "page_script.hpp"

namespace {

using Clock = std::chrono::steady_clock;

// Milliseconds since the process was started by the system (clock-tick resolution).
double millis_since_exec() {
  std::ifstream stat("/proc/self/stat");
  std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
  // The second field is the program's name in parentheses and may itself hold spaces or
  // parentheses. Cutting after the last ')' and its space makes the text start at field 3, so 19
  // reads skip fields 3 to 21.
  std::istringstream fields(text.substr(text.rfind(')') + 2));
  std::string field;
  for (int i = 0; i < 19; ++i) fields >> field;  // field 22 of the line: start time in ticks
  unsigned long long start_ticks = 0;
  fields >> start_ticks;
  timespec now{};
  // The start time in stat counts from boot with suspended time included, so it has to be compared
  // with CLOCK_BOOTTIME; CLOCK_MONOTONIC leaves suspension out.
  clock_gettime(CLOCK_BOOTTIME, &now);
  const double now_ms = now.tv_sec * 1000.0 + now.tv_nsec / 1e6;
  // At 100 ticks per second, 12345 ticks are 123450 ms, and the result is no finer than 10 ms.
  return now_ms - start_ticks * 1000.0 / sysconf(_SC_CLK_TCK);
}

// The first pass serves each file once and finds the largest; the second times that file alone.
void asset_serving() {
  const auto& table = tovrel_embedded_assets();
  size_t packed = 0, unpacked = 0;
  const auto all_start = Clock::now();
  std::string_view largest_key;
  size_t largest = 0;
  for (const auto& asset : table.assets) {
    const auto answer = tovrel::framework::serve_asset(table, asset.key);
    packed += asset.brotli.size();
    // A file without an answer adds nothing to the served bytes, though its compressed size is
    // already counted.
    unpacked += answer ? answer->body.size() : 0;
    if (answer && answer->body.size() > largest) {
      largest = answer->body.size();
      largest_key = asset.key;
    }
  }
  const double all_ms = std::chrono::duration<double, std::milli>(Clock::now() - all_start).count();
  fmt::print("all {} files once: {:.1f} ms ({} bytes compressed, {} served)\n", table.assets.size(), all_ms, packed,
             unpacked);

  constexpr int kRounds = 20;
  std::vector<double> times;
  for (int i = 0; i < kRounds; ++i) {
    const auto start = Clock::now();
    (void)tovrel::framework::serve_asset(table, largest_key);
    times.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
  }
  // Sorted so that index 10 of 20, the upper of the two middle values, can serve as the median.
  std::sort(times.begin(), times.end());
  fmt::print("largest file {} ({} bytes): median {:.2f} ms per request over {} requests\n", largest_key, largest,
             times[kRounds / 2], kRounds);
}

// The first callback runs before its frame is painted. Waiting for a second one means a whole
// frame has gone by.
constexpr const char* kFirstPaint = R"js(
  await new Promise((resolve) => requestAnimationFrame(() => requestAnimationFrame(resolve)));
  return 0;
)js";

// At namespace scope because painted is passed as a plain function pointer and can capture
// nothing.
Clock::time_point main_started;

// Only a null value means failure; the 0 that the script returns is not read.
void painted(JSCValue* value, const std::string& error, tovrel::framework::AppHandle& app) {
  if (value == nullptr) {
    fmt::print("first paint not reached: {}\n", error);
    app.exit(1);
    return;
  }
  const double since_main = std::chrono::duration<double, std::milli>(Clock::now() - main_started).count();
  fmt::print("start to first paint: {:.0f} ms since exec, {:.0f} ms since main\n", millis_since_exec(), since_main);
  app.exit(0);
}

}  // namespace

int main(int argc, char** argv) {
  main_started = Clock::now();
  // Returns before a window is made, so this mode needs no display.
  if (argc > 1 && std::string_view(argv[1]) == "--assets") {
    asset_serving();
    return 0;
  }
  const int code = tovrel::bench::run_page_script(tovrel::framework::Builder(), kFirstPaint, painted);
  // _Exit skips static destructors and need not flush stdio, so the printed figures are flushed
  // first.
  std::fflush(nullptr);
  std::_Exit(code);
}
