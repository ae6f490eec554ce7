#pragma once
// The measures that the bridge benchmark and its floor both run in their page, so the two sets of
// figures come from the same script. The script is the body of an async function; it expects
// `call(name, args)` answering a promise, and the path of the answer file in `answerPath`.
// It answers [calls, sequential us, burst us, 1 MiB argument ms, answer ms].

#include <fmt/core.h>
#include <webkit2/webkit2.h>

#include <string>

namespace tovrel::bench {

inline constexpr int kAnswerBytes = 4 << 20;

// `call` is a JavaScript expression for the call function; `answer_path` the file of kAnswerBytes.
inline std::string bridge_measure_script(const std::string& call, const std::string& answer_path_json) {
  return fmt::format(R"js(
  const call = {};
  const answerPath = {};
  const n = 2000;
  for (let i = 0; i < 50; i++) await call('update_auto_install', {{}});
  let start = performance.now();
  for (let i = 0; i < n; i++) await call('update_auto_install', {{}});
  const sequential = (performance.now() - start) * 1000 / n;
  start = performance.now();
  await Promise.all(Array.from({{length: n}}, () => call('update_auto_install', {{}})));
  const burst = (performance.now() - start) * 1000 / n;
  const payload = 'x'.repeat(1 << 20);
  let refusal = '';
  start = performance.now();
  for (let i = 0; i < 20; i++) await call('nope', {{payload}}).catch((error) => {{ refusal = error; }});
  const large = (performance.now() - start) / 20;
  if (refusal !== 'Command nope not found') throw new Error('unexpected refusal: ' + refusal);
  const read = {{input: {{path: answerPath, limit: 8000000}}}};
  start = performance.now();
  for (let i = 0; i < 10; i++) {{
    const output = await call('host_read_file', read);
    if (output.content.length !== {}) throw new Error('short answer: ' + output.content.length);
  }}
  const answer = (performance.now() - start) / 10;
  return [n, sequential, burst, large, answer];
)js",
                     call, answer_path_json, kAnswerBytes);
}

// Prints the script's figures in the lines scripts/bench.sh reads; answers false on an error.
inline bool print_bridge_figures(JSCValue* value, const std::string& error) {
  if (value == nullptr) {
    fmt::print("failed: {}\n", error);
    return false;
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
  fmt::print("answer of 4 MiB (host_read_file): {:.2f} ms\n", figure(4));
  return true;
}

}  // namespace tovrel::bench
