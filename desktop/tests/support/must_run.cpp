/*
 * Runs a test body without root's rights and brings its text back. A root process forks, the child
 * drops its rights and writes the answer to a pipe, and the parent reads to the end before it
 * reaps the child.
 */
#include "support/must_run.hpp"

#include <grp.h>
#include <pwd.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace tovrel::test {
namespace {

std::string drop_to_nobody() {
  const passwd* nobody = getpwnam("nobody");
  if (nobody == nullptr) return "no user named nobody";
  // The user id goes last: after setuid the process may no longer change its groups.
  if (setgroups(0, nullptr) != 0 || setgid(nobody->pw_gid) != 0 || setuid(nobody->pw_uid) != 0) {
    return std::strerror(errno);
  }
  return "";
}

void write_all(int descriptor, const std::string& text) {
  for (size_t done = 0; done < text.size();) {
    const ssize_t n = write(descriptor, text.data() + done, text.size() - done);
    if (n <= 0) return;
    done += static_cast<size_t>(n);
  }
}

}  // namespace

std::string run_unprivileged(const std::function<std::string()>& body) {
  if (geteuid() != 0) return body();
  int ends[2];
  if (pipe(ends) != 0) return "!cannot drop privileges: no pipe";
  const pid_t child = fork();
  if (child < 0) return "!cannot drop privileges: no child";
  if (child == 0) {
    close(ends[0]);
    const std::string refused = drop_to_nobody();
    write_all(ends[1], refused.empty() ? body() : "!cannot drop privileges: " + refused);
    // _exit skips the exit handlers and static destructors copied from the parent.
    _exit(0);
  }
  // While the parent held this write end open, read() would never report the end.
  close(ends[1]);
  std::string answer;
  char buffer[4096];
  for (ssize_t n; (n = read(ends[0], buffer, sizeof buffer)) > 0;) answer.append(buffer, static_cast<size_t>(n));
  close(ends[0]);
  int status = 0;
  waitpid(child, &status, 0);
  return answer;
}

}  // namespace tovrel::test
