/*
 * Starts shell commands, waits for them and reads their output. spawn_shell prepares pipes,
 * signals and the process group, and returns a ChildProcess that owns the process and the read
 * ends. wait_for only observes the end; the destructor collects the process, which keeps its id
 * reserved until then. read_pipe waits on a pipe and a StopSignal together, so another thread can
 * end a blocked read.
 */
#include "platform/process.hpp"

#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/eventfd.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <thread>

extern char** environ;

namespace tovrel::platform {
namespace {

// Without a process descriptor (old kernels) the end is looked for this often.
constexpr auto kPollInterval = std::chrono::milliseconds(20);

// posix_spawn's attribute and action objects, released on every way out.
struct SpawnSetup {
  posix_spawn_file_actions_t actions;
  posix_spawnattr_t attributes;
  SpawnSetup() {
    posix_spawn_file_actions_init(&actions);
    posix_spawnattr_init(&attributes);
  }
  ~SpawnSetup() {
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
  }
};

// A child killed by SIGKILL, signal 9, gives 137, as a shell would report it.
int exit_code_of(const siginfo_t& info) {
  if (info.si_code == CLD_EXITED) return info.si_status;
  return 128 + info.si_status;
}

}  // namespace

SystemResult<ChildProcess> ChildProcess::spawn_shell(const std::string& command, const WorkingFolder& folder) {
  int out_pipe[2], err_pipe[2];
  if (pipe2(out_pipe, O_CLOEXEC) != 0) return std::unexpected(errno);
  // Each end gets an owner at once, so every early return below closes it.
  FileHandle out_read(out_pipe[0]), out_write(out_pipe[1]);
  if (pipe2(err_pipe, O_CLOEXEC) != 0) return std::unexpected(errno);
  FileHandle err_read(err_pipe[0]), err_write(err_pipe[1]);

  SpawnSetup setup;
  int error = 0;
  if (folder.opened != nullptr) {
    error = posix_spawn_file_actions_addfchdir_np(&setup.actions, folder.opened->native());
  } else {
    error = posix_spawn_file_actions_addchdir_np(&setup.actions, folder.path.c_str());
  }
  if (error == 0) error = posix_spawn_file_actions_addopen(&setup.actions, 0, "/dev/null", O_RDONLY, 0);
  // The actions run in the child in the order added. The copies made by dup2 lack close-on-exec
  // and survive into the shell; the originals are closed.
  if (error == 0) error = posix_spawn_file_actions_adddup2(&setup.actions, out_write.native(), 1);
  if (error == 0) error = posix_spawn_file_actions_adddup2(&setup.actions, err_write.native(), 2);
  // Descriptors that some library opened without close-on-exec must not reach the child either.
  if (error == 0) error = posix_spawn_file_actions_addclosefrom_np(&setup.actions, 3);

  // Blocked and ignored signals would be inherited by the shell, so it starts with none blocked
  // and all at their default action.
  sigset_t no_signals, all_signals;
  sigemptyset(&no_signals);
  sigfillset(&all_signals);
  // Group 0 makes the child's own pid the group id, which kill_group depends on.
  if (error == 0) error = posix_spawnattr_setpgroup(&setup.attributes, 0);
  if (error == 0) error = posix_spawnattr_setsigmask(&setup.attributes, &no_signals);
  if (error == 0) error = posix_spawnattr_setsigdefault(&setup.attributes, &all_signals);
  if (error == 0) {
    error = posix_spawnattr_setflags(&setup.attributes,
                                     POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
  }
  if (error != 0) return std::unexpected(error);

  char shell[] = "/bin/sh", dash_c[] = "-c";
  std::string command_text = command;
  char* argv[] = {shell, dash_c, command_text.data(), nullptr};
  pid_t pid = -1;
  error = posix_spawn(&pid, shell, &setup.actions, &setup.attributes, argv, environ);
  if (error != 0) return std::unexpected(error);

  // A failure gives -1, a closed handle, and wait_for then falls back to sleeping between checks.
  const int pidfd = static_cast<int>(syscall(SYS_pidfd_open, pid, 0));
  // The write ends close here on return; if this process kept them, its reads would never reach
  // the end of the stream.
  return ChildProcess(pid, pidfd, std::move(out_read), std::move(err_read));
}

// The source's pid becomes -1, so its destructor neither kills nor waits.
ChildProcess::ChildProcess(ChildProcess&& other) noexcept
    : pid_(std::exchange(other.pid_, -1)),
      pidfd_(std::move(other.pidfd_)),
      ended_(other.ended_),
      stdout_(std::move(other.stdout_)),
      stderr_(std::move(other.stderr_)) {}

ChildProcess::~ChildProcess() {
  if (pid_ <= 0) return;
  // When wait_for has already seen the end, background processes left in the group are spared.
  if (!ended_) kill_group();
  while (waitpid(pid_, nullptr, 0) < 0 && errno == EINTR) {
  }
}

SystemResult<std::optional<int>> ChildProcess::wait_for(std::chrono::milliseconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  for (;;) {
    siginfo_t info{};
    // WNOWAIT leaves the ended process uncollected, so later calls can ask again and the pid stays
    // taken.
    if (waitid(P_PID, static_cast<id_t>(pid_), &info, WEXITED | WNOHANG | WNOWAIT) != 0) {
      if (errno == EINTR) continue;
      return std::unexpected(errno);
    }
    // si_pid is still zero when the child has not ended.
    if (info.si_pid == pid_) {
      ended_ = true;
      return exit_code_of(info);
    }
    const auto now = std::chrono::steady_clock::now();
    if (now >= deadline) return std::nullopt;
    // Rounding up turns 0.4 ms into 1 ms; rounding down would give 0 and make the loop spin.
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - now);
    if (pidfd_.is_open()) {
      pollfd watch{.fd = pidfd_.native(), .events = POLLIN, .revents = 0};
      poll(&watch, 1, static_cast<int>(left.count()));
    } else {
      std::this_thread::sleep_for(std::min<std::chrono::milliseconds>(left, kPollInterval));
    }
  }
}

void ChildProcess::kill_group() {
  // A negative pid addresses the whole group. The guard matters because 0 would mean this
  // process's own group.
  if (pid_ > 0) kill(-pid_, SIGKILL);
}

StopSignal::StopSignal() : event_(eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {}

// Nothing reads the counter back, so the signal stays raised for good and can end several reads.
void StopSignal::raise() {
  const uint64_t one = 1;
  [[maybe_unused]] const auto ignored = write(event_.native(), &one, sizeof one);
}

SystemResult<size_t> read_pipe(const FileHandle& pipe, std::span<char> buffer, const StopSignal& stop) {
  for (;;) {
    pollfd watch[2] = {{.fd = pipe.native(), .events = POLLIN, .revents = 0},
                       {.fd = stop.event_.native(), .events = POLLIN, .revents = 0}};
    if (poll(watch, 2, -1) < 0) {
      if (errno == EINTR) continue;
      return std::unexpected(errno);
    }
    // Checked before the pipe, so a stop wins even when output is waiting.
    if (watch[1].revents != 0) return 0;
    const ssize_t count = read(pipe.native(), buffer.data(), buffer.size());
    if (count >= 0) return static_cast<size_t>(count);
    if (errno != EINTR && errno != EAGAIN) return std::unexpected(errno);
  }
}

}  // namespace tovrel::platform
