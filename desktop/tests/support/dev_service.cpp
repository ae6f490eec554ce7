/*
 * Runs the Node service as a child process on a port found free and talks to it over plain HTTP.
 * The constructor returns once /health answers 200 or 30 seconds have passed, so callers must look
 * at ready() first. A failed exchange gives get() and post() a null JSON value, and a body that
 * does not parse gives a discarded one; neither case throws.
 */
#include "support/dev_service.hpp"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <optional>
#include <thread>

#include "support/loopback_http.hpp"

namespace tovrel::test {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using nlohmann::json;

// The probe gives the port up on return, which leaves it free for the child to bind.
uint16_t free_port() {
  TakenPort probe;
  return probe.port();
}

// One request on a new connection; none while nothing listens yet.
std::optional<HttpMessage> service_call(uint16_t port, const std::string& method, const std::string& path,
                                        const std::string& body = "") {
  try {
    // The port is part of the host: the service builds the addresses it hands out from it.
    return http_exchange(port, method + " " + path + " HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(port) +
                                   "\r\nConnection: close\r\n"
                                   "Content-Type: application/json\r\nContent-Length: " +
                                   std::to_string(body.size()) + "\r\n\r\n" + body);
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

}  // namespace

// In its own process group so stopping it takes every process it made.
DevService::DevService() : port_(free_port()) {
  // Worked out before the fork, so a missing folder throws while there is no child yet; the
  // absolute dist path still holds after the child's chdir.
  const auto root = fs::canonical(fs::path(TOVREL_DIST_DIR).parent_path());
  const auto dist = fs::canonical(TOVREL_DIST_DIR);
  const auto port = std::to_string(port_);
  pid_ = fork();
  if (pid_ == 0) {
    setpgid(0, 0);
    if (chdir(root.c_str()) != 0) _exit(126);
    setenv("PORT", port.c_str(), 1);
    // Its start line is noise in the test's output.
    if (const int null = open("/dev/null", O_WRONLY); null >= 0) dup2(null, STDOUT_FILENO);
    execlp("node", "node", "--import", "tsx", "dev-service/main.ts", "--test", "--dist", dist.c_str(), nullptr);
    // Reached when exec fails. _exit skips the exit handlers and stream buffers copied from the
    // test process.
    _exit(127);
  }
  // Set on both sides of the fork: whichever process runs first, the group exists before the
  // destructor signals it.
  setpgid(pid_, pid_);
  for (auto until = std::chrono::steady_clock::now() + 30s; std::chrono::steady_clock::now() < until;
       std::this_thread::sleep_for(100ms)) {
    if (auto answer = service_call(port_, "GET", "/health"); answer && answer->status == 200) {
      ready_ = true;
      break;
    }
  }
}

DevService::~DevService() {
  // After a failed fork pid_ is -1, and kill(-pid_) would then aim at process 1.
  if (pid_ <= 0) return;
  kill(-pid_, SIGTERM);
  waitpid(pid_, nullptr, 0);
}

json DevService::get(const std::string& path) const {
  auto answer = service_call(port_, "GET", path);
  return answer ? json::parse(answer->body, nullptr, false) : json();
}

json DevService::post(const std::string& path, const json& body) const {
  auto answer = service_call(port_, "POST", path, body.dump());
  return answer ? json::parse(answer->body, nullptr, false) : json();
}

bool eventually(const std::function<bool()>& check, std::chrono::milliseconds limit) {
  for (auto until = std::chrono::steady_clock::now() + limit; std::chrono::steady_clock::now() < until;
       std::this_thread::sleep_for(100ms)) {
    if (check()) return true;
  }
  // One last look, for a condition that came true during the final sleep or a limit of zero.
  return check();
}

}  // namespace tovrel::test
