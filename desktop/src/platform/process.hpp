#pragma once
// Child processes for host_exec: a shell command in its own process group, with no input and
// its two output streams on pipes.

#include <chrono>
#include <filesystem>
#include <optional>
#include <span>
#include <string>

#include "platform/files.hpp"

namespace tovrel::platform {

struct WorkingFolder {
  std::filesystem::path path;
  const FileHandle* opened = nullptr;  // when set, the child enters this open folder instead
};

class ChildProcess {
 public:
  // Runs `/bin/sh -c command` with the host's environment, the null device as input, a new pipe
  // for each output stream, in a process group of its own, and no other open descriptor.
  static SystemResult<ChildProcess> spawn_shell(const std::string& command, const WorkingFolder& folder);

  ChildProcess(ChildProcess&& other) noexcept;
  ChildProcess& operator=(ChildProcess&&) = delete;
  // Releases the process; one still running is killed first, with its group.
  ~ChildProcess();

  FileHandle take_stdout() { return std::move(stdout_); }
  FileHandle take_stderr() { return std::move(stderr_); }

  // Waits at most `timeout` for the process to end and answers its exit code then (128 plus
  // the signal's number when a signal ended it), or nothing while it still runs. The ended
  // process is kept until release, so its group id cannot be reused meanwhile.
  SystemResult<std::optional<int>> wait_for(std::chrono::milliseconds timeout);
  // Kills every process still in the child's group.
  void kill_group();

 private:
  ChildProcess(int pid, int pidfd, FileHandle out, FileHandle err)
      : pid_(pid), pidfd_(pidfd), stdout_(std::move(out)), stderr_(std::move(err)) {}

  int pid_ = -1;
  FileHandle pidfd_;
  bool ended_ = false;
  FileHandle stdout_, stderr_;
};

// Lets another thread call off reads that are waiting on a pipe.
class StopSignal {
 public:
  StopSignal();
  StopSignal(const StopSignal&) = delete;
  StopSignal& operator=(const StopSignal&) = delete;
  void raise();

 private:
  friend SystemResult<size_t> read_pipe(const FileHandle&, std::span<char>, const StopSignal&);
  FileHandle event_;
};

// Reads what the pipe has; answers 0 at the end of the stream or once `stop` is raised.
SystemResult<size_t> read_pipe(const FileHandle& pipe, std::span<char> buffer, const StopSignal& stop);

}  // namespace tovrel::platform
