#include "platform/self_update.hpp"
#include "platform/system_error.hpp"

#include <fcntl.h>
#include <fmt/core.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

extern char** environ;

namespace tovrel::platform {
namespace {

std::string os_error(std::string_view step, int error) { return fmt::format("{}: {}", step, system_error_text(error)); }

bool write_all(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t written = write(fd, bytes.data(), bytes.size());
    if (written < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    bytes.remove_prefix(static_cast<size_t>(written));
  }
  return true;
}

}  // namespace

std::expected<void, std::string> replace_executable(const std::filesystem::path& target, std::string_view bytes) {
  const std::filesystem::path folder = target.parent_path().empty() ? "." : target.parent_path();
  std::string temporary = (folder / ("." + target.filename().string() + ".update-XXXXXX")).string();
  const int fd = mkostemp(temporary.data(), O_CLOEXEC);
  if (fd < 0) return std::unexpected(os_error("cannot create the update file", errno));

  const auto fail = [&](std::string_view step) {
    const int error = errno;
    close(fd);
    unlink(temporary.c_str());
    return std::unexpected(os_error(step, error));
  };
  if (!write_all(fd, bytes)) return fail("cannot write the update file");
  if (fchmod(fd, 0755) != 0) return fail("cannot make the update file executable");
  if (fsync(fd) != 0) return fail("cannot flush the update file");
  if (close(fd) != 0) {
    const int error = errno;
    unlink(temporary.c_str());
    return std::unexpected(os_error("cannot write the update file", error));
  }
  if (rename(temporary.c_str(), target.c_str()) != 0) {
    const int error = errno;
    unlink(temporary.c_str());
    return std::unexpected(os_error("cannot replace the executable", error));
  }
  // The rename itself must reach the disk too; a failure here changes nothing already done.
  if (const int dir = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); dir >= 0) {
    fsync(dir);
    close(dir);
  }
  return {};
}

std::expected<void, std::string> launch_after_exit(const std::filesystem::path& executable) {
  // The child waits on a pipe whose only writer is this process: it reads end-of-file exactly
  // when this process is gone. The writer is close-on-exec so no other child keeps it open.
  int gate[2];
  if (pipe2(gate, O_CLOEXEC) != 0) return std::unexpected(os_error("cannot start the new version", errno));
  const std::string program = executable.string();

  const pid_t pid = fork();
  if (pid < 0) {
    const int error = errno;
    close(gate[0]);
    close(gate[1]);
    return std::unexpected(os_error("cannot start the new version", error));
  }
  if (pid == 0) {
    // Only async-signal-safe calls from here on: other threads may hold locks.
    setsid();
    if (dup2(gate[0], 3) < 0) _exit(127);
    close_range(4, ~0U, 0);
    for (char byte;;) {
      const ssize_t got = read(3, &byte, 1);
      if (got == 0 || (got < 0 && errno != EINTR)) break;
    }
    close(3);
    char* argv[] = {const_cast<char*>(program.c_str()), nullptr};
    execve(program.c_str(), argv, environ);
    _exit(127);
  }
  close(gate[0]);
  // gate[1] stays open, on purpose, until this process exits.
  return {};
}

}  // namespace tovrel::platform
