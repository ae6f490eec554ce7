/*
 * Starts a private PulseAudio as a child process and lists what it holds through pactl. The
 * constructor blocks until the server's socket takes a connection, the child ends or 30 seconds
 * pass, and leaves either ready_ or failure_ set. Runtime folder, socket and log all lie in the
 * object's temporary folder, which is removed only after the destructor body has ended the server.
 */
#include "support/sound_server.hpp"

#include <fcntl.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <memory>
#include <sstream>
#include <thread>

namespace tovrel::test {
namespace {

using namespace std::chrono_literals;

// Connecting proves that someone listens; the socket file's mere existence would not.
bool accepts(const std::string& path) {
  const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return false;
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  // The struct starts zeroed and the last byte is never written, so the path stays terminated.
  std::strncpy(address.sun_path, path.c_str(), sizeof(address.sun_path) - 1);
  const bool connected = connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0;
  close(fd);
  return connected;
}

}  // namespace

SoundServer::SoundServer() : socket_((dir_.path() / "native").string()) {
  const std::string folder = dir_.path().string();
  const std::string log = (dir_.path() / "server.log").string();
  pid_ = fork();
  if (pid_ == 0) {
    // Its runtime, state and cookie all in the test's folder; as root it only warns.
    setenv("XDG_RUNTIME_DIR", folder.c_str(), 1);
    setenv("HOME", folder.c_str(), 1);
    if (const int out = open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600); out >= 0) {
      dup2(out, STDOUT_FILENO);
      dup2(out, STDERR_FILENO);
    }
    const std::string native = "module-native-protocol-unix auth-anonymous=1 socket=" + socket_;
    // With -n the default start-up script is not loaded, so the server has just the modules named
    // here. The negative idle time keeps it running while no client is connected.
    execlp("pulseaudio", "pulseaudio", "--daemonize=no", "--exit-idle-time=-1", "-n", "--use-pid-file=no",
           "--disable-shm=yes", "--log-target=stderr", ("--load=" + native).c_str(),
           "--load=module-null-sink sink_name=silence", "--load=module-sine-source source_name=tone frequency=440",
           nullptr);
    // Reached only when execlp fails. The parent reads 127, the shell's code for a command not
    // found, as a missing program.
    _exit(127);
  }
  if (pid_ < 0) {
    failure_ = std::string("fork: ") + std::strerror(errno);
    return;
  }
  // A loaded machine can take seconds to start it.
  for (auto until = std::chrono::steady_clock::now() + 30s; std::chrono::steady_clock::now() < until;
       std::this_thread::sleep_for(50ms)) {
    int status = 0;
    if (waitpid(pid_, &status, WNOHANG) == pid_) {
      // The child has been reaped and its pid may be reused, so the destructor must not signal it.
      pid_ = -1;
      failure_ = WIFEXITED(status) && WEXITSTATUS(status) == 127 ? "pulseaudio is not installed"
                                                                  : "pulseaudio ended: " + read_file(log);
      return;
    }
    if (accepts(socket_)) {
      ready_ = true;
      return;
    }
  }
  failure_ = "pulseaudio did not listen within 30 s: " + read_file(log);
}

SoundServer::~SoundServer() {
  if (pid_ <= 0) return;
  kill(pid_, SIGTERM);
  // 50 waits of 100 ms give the server about five seconds to end by itself before SIGKILL. Each
  // path reaps the child, so no zombie stays behind.
  for (int i = 0; i < 50; ++i) {
    if (waitpid(pid_, nullptr, WNOHANG) == pid_) return;
    std::this_thread::sleep_for(100ms);
  }
  kill(pid_, SIGKILL);
  waitpid(pid_, nullptr, 0);
}

std::vector<std::string> SoundServer::list(const std::string& what) const {
  // Standard error joins the output, so a complaint from pactl comes back as a line too. `what`
  // goes into a shell command unquoted and must be a plain word.
  const std::string command = "PULSE_SERVER='" + address() + "' pactl list short " + what + " 2>&1";
  std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), pclose);
  std::vector<std::string> lines;
  if (!pipe) return lines;
  std::array<char, 512> line{};
  while (fgets(line.data(), line.size(), pipe.get())) {
    std::string text(line.data());
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
    if (!text.empty()) lines.push_back(text);
  }
  return lines;
}

}  // namespace tovrel::test
