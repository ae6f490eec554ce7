/*
 * Runs one shell command and gathers its output, exit code and flags. host_exec settles the
 * working folder, spawns the child and hands each output pipe to a PipeReader thread, so both
 * streams drain while the calling thread waits for the child. Both readers watch one StopSignal,
 * which ends reads that would not finish by themselves. Their results come back through futures,
 * and every way out after the readers start lets them finish before their threads are joined.
 */
#include "host_tools/exec.hpp"

#include <future>
#include <system_error>
#include <thread>

#include "base/utf8.hpp"
#include "host_tools/input_decoding.hpp"
#include "host_tools/path_policy.hpp"
#include "platform/paths.hpp"
#include "platform/system_error.hpp"
#include "platform/unicode.hpp"

namespace tovrel::host_tools {
namespace {

using namespace std::chrono_literals;

// decode_exec_input picks values by position, so this order must match its indexes 0, 1 and 2. It
// dereferences the command unchecked, which relies on that field being the required one.
constexpr FieldSpec kExecFields[] = {
    {"command", FieldType::text, true},
    {"workdir", FieldType::text, false},
    {"timeout", FieldType::u64, false},
};

// After the time-out, how long output that is already on its way may still arrive before the
// pipes are given up (a process that left the group may hold them open forever).
constexpr auto kDrainGrace = 250ms;

// One reader thread per output pipe; its result arrives through the future.
struct PipeReader {
  std::future<PipeOutput> result;
  std::thread thread;

  // The task owns the pipe but only refers to the signal, so the signal must outlive the thread.
  PipeReader(platform::FileHandle pipe, const platform::StopSignal& stop) {
    std::packaged_task<PipeOutput()> task(
        [pipe = std::move(pipe), &stop]() mutable { return read_pipe_capped(std::move(pipe), stop); });
    // The future has to be taken before the task is moved into the thread.
    result = task.get_future();
    thread = std::thread(std::move(task));
  }
  PipeReader(PipeReader&&) = default;
  // Joining waits for the reader to end, so early returns must raise the stop signal first. A
  // moved-from thread is not joinable and is skipped.
  ~PipeReader() {
    if (thread.joinable()) thread.join();
  }
};

}  // namespace

std::expected<ExecInput, std::string> decode_exec_input(const nlohmann::json& input) {
  auto values = decode_record(input, "ExecInput", kExecFields);
  if (!values) return std::unexpected(values.error());
  return ExecInput{.command = *field<std::string>((*values)[0]),
                   .workdir = field<std::string>((*values)[1]),
                   .timeout = field<uint64_t>((*values)[2])};
}

// Reading goes on past the cap and drops the surplus, because a child whose pipe is full would
// block and never exit.
PipeOutput read_pipe_capped(platform::FileHandle pipe, const platform::StopSignal& stop) {
  std::string kept;
  bool truncated = false;
  char buffer[65536];
  for (;;) {
    const auto count = platform::read_pipe(pipe, buffer, stop);
    // A failed read gives an empty result, not the part kept so far.
    if (!count) return PipeOutput{};
    if (*count == 0) break;
    // The kept text never exceeds the cap, so this cannot wrap. With 190000 bytes kept and 65536
    // read, room is 10000: that much is appended and the result is marked truncated.
    const size_t room = kOutputCap - kept.size();
    kept.append(buffer, std::min(room, *count));
    if (*count > room) truncated = true;
  }
  return PipeOutput{.text = utf8_lossy(kept), .truncated = truncated};
}

std::expected<ExecOutput, std::string> host_exec(const ExecInput& input, const std::filesystem::path& app_data) {
  if (platform::trim_white_space(input.command).empty()) return std::unexpected("command is required");
  const auto timeout =
      std::chrono::milliseconds(std::min(input.timeout.value_or(kDefaultExecTimeoutMs), kMaxExecTimeoutMs));

  platform::WorkingFolder folder;
  platform::FileHandle opened_folder;
  if (input.workdir) {
    const auto policy = PathPolicy::current(app_data);
    const auto resolved = policy.resolve(*input.workdir);
    if (!resolved) return std::unexpected(resolved.error());
    // The child enters the folder that was judged, not whatever the path names by then.
    auto opened = platform::open_directory(*resolved);
    if (!opened) return std::unexpected("could not start command: " + platform::system_error_text(opened.error()));
    const auto real = platform::real_path(*opened);
    if (!real) return std::unexpected("could not start command: " + platform::system_error_text(real.error()));
    if (auto verdict = policy.check(*real); !verdict) return std::unexpected(verdict.error());
    opened_folder = std::move(*opened);
    folder = {.path = *resolved, .opened = &opened_folder};
  } else {
    const auto profile = platform::profile_dir();
    if (!profile) return std::unexpected("cannot resolve the home directory");
    folder.path = *profile;
  }

  auto child = platform::ChildProcess::spawn_shell(input.command, folder);
  if (!child) return std::unexpected("could not start command: " + platform::system_error_text(child.error()));
  opened_folder.close();
  const auto start = std::chrono::steady_clock::now();

  // Declared before the readers so that it is destroyed after them, once their threads are joined.
  platform::StopSignal stop;
  std::optional<PipeReader> out_reader, err_reader;
  try {
    out_reader.emplace(child->take_stdout(), stop);
    err_reader.emplace(child->take_stderr(), stop);
  } catch (const std::system_error& error) {
    // Starting a thread can fail after the first reader is already running. Killing the group and
    // raising the signal lets that reader end, so its join does not hang.
    child->kill_group();
    stop.raise();
    return std::unexpected("could not start command: " + platform::system_error_text(error.code().value()));
  }

  ExecOutput output;
  const auto ended = child->wait_for(timeout);
  if (!ended) {
    child->kill_group();
    stop.raise();
    return std::unexpected("wait failed: " + platform::system_error_text(ended.error()));
  }
  // The outer result reports a failed wait; an empty inner one means that the time ran out.
  if (*ended) {
    output.exit_code = **ended;
  } else {
    child->kill_group();
    output.exit_code = -1;
    output.timed_out = true;
  }

  // Processes the command left behind may still hold the pipes; they get until the time-out,
  // then their group is killed, and after a short grace the pipes are given up.
  const auto deadline = std::max(start + timeout, std::chrono::steady_clock::now());
  // Both waits share one time point, so the second adds no extra time. If a 60 s command exits
  // after 2 s but leaves a process holding a pipe, the readers get the other 58 s; after a
  // time-out the deadline is already now.
  const auto finished = [&](std::chrono::steady_clock::time_point until) {
    return out_reader->result.wait_until(until) == std::future_status::ready &&
           err_reader->result.wait_until(until) == std::future_status::ready;
  };
  if (!finished(deadline)) {
    // This also runs after a normal exit, and then exit_code and timed_out keep their values.
    child->kill_group();
    if (!finished(std::chrono::steady_clock::now() + kDrainGrace)) stop.raise();
  }
  const PipeOutput out = out_reader->result.get(), err = err_reader->result.get();
  output.stdout_text = out.text;
  output.stderr_text = err.text;
  output.truncated = out.truncated || err.truncated;
  return output;
}

nlohmann::ordered_json to_json(const ExecOutput& output) {
  return {{"stdout", output.stdout_text},
          {"stderr", output.stderr_text},
          {"exit_code", output.exit_code},
          {"truncated", output.truncated},
          {"timed_out", output.timed_out}};
}

}  // namespace tovrel::host_tools
