// The program as shipped, started as its own process: what its setup leaves running.
#include <fcntl.h>
#include <fmt/format.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <nlohmann/json.hpp>
#include <thread>

#include "support/loopback_http.hpp"
#include "support/temp_dir.hpp"

// Starts the built program as a child with its own home, port and token, then checks it from
// outside: the connection file it writes, the health answer, and a control command with a wrong
// and a right token. The settings reach the child through environ at the moment of spawning, so
// the ScopedEnv objects must be set before RunningProgram is constructed. Being declared last of
// these, the program is also killed before the environment and the temporary folder are undone.
extern char** environ;

namespace tovrel {
namespace {

using namespace std::chrono_literals;

// The program in a process group of its own, with its web processes, ended with the test.
class RunningProgram {
 public:
  explicit RunningProgram(const std::filesystem::path& output) {
    const std::string program = std::string(TOVREL_BINARY_DIR) + "/Tovrel";
    char* argv[] = {const_cast<char*>(program.c_str()), nullptr};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    // File actions run in the order they were added: standard error copies descriptor 1 only after
    // it points at the log, so both streams land there.
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    // Group 0 means a new group numbered like the child's pid, which the destructor relies on. It
    // takes effect only with the flag set below.
    posix_spawnattr_setpgroup(&attributes, 0);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
    // posix_spawn returns an error number on failure, and pid_ is then put back to -1, the mark
    // for no process.
    if (posix_spawn(&pid_, program.c_str(), &actions, &attributes, argv, environ) != 0) pid_ = -1;
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
  }
  ~RunningProgram() {
    // Without this guard a pid_ of -1 would be negated to 1 and the signal sent to process 1.
    if (pid_ <= 0) return;
    // A negative pid signals the whole group, which takes in the web processes; the wait then
    // reaps the program itself.
    kill(-pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
  }
  pid_t pid() const { return pid_; }
  // With WNOHANG, waitpid gives 0 while the child lives. Once it has ended, the call returns its
  // pid and reaps it, and later calls return -1, so the answer stays false.
  bool running() const { return pid_ > 0 && waitpid(pid_, nullptr, WNOHANG) == 0; }

 private:
  pid_t pid_ = -1;
};

TEST(RunningApp, ServesTheControlInterfaceNamedByTheEnvironment) {
  test::TempDir home;
  uint16_t port;
  {
    // Only the number leaves this block: the holder is destroyed before the program has to bind
    // the same port.
    test::TakenPort free;
    port = free.port();
  }
  const std::string token = "running-app-token";
  const auto config = home / "config";
  const auto output = home / "program.log";
  test::ScopedEnv home_env("HOME", home.path().c_str()), config_env("XDG_CONFIG_HOME", config.c_str()),
      port_env("TOVREL_CONTROL_PORT", std::to_string(port).c_str()), token_env("TOVREL_CONTROL_TOKEN", token.c_str());
  RunningProgram program(output);
  ASSERT_GT(program.pid(), 0);

  // Written once the interface is bound, in one step (never half a file).
  const auto connection_file = config / "dev.tovrel.desktop" / "control.connection.json";
  // Ends early if the program exits, so a crash at startup fails at once with its log instead of
  // after 60 seconds.
  for (auto deadline = std::chrono::steady_clock::now() + 60s;
       !std::filesystem::exists(connection_file) && program.running() && std::chrono::steady_clock::now() < deadline;) {
    std::this_thread::sleep_for(50ms);
  }
  ASSERT_TRUE(std::filesystem::exists(connection_file)) << test::read_file(output);
  EXPECT_EQ(test::read_file(connection_file),
            fmt::format("{{\n  \"url\": \"http://127.0.0.1:{0}\",\n  \"token\": \"{1}\",\n  \"pid\": {2},\n"
                        "  \"bound_addr\": \"127.0.0.1:{0}\"\n}}",
                        port, token, program.pid()));

  // Sent without an Authorization header: health answers without the token.
  const auto health = test::http_exchange(port, "GET /health HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n");
  ASSERT_TRUE(health);
  EXPECT_EQ(health->status, 200);
  EXPECT_EQ(health->body, fmt::format(R"({{"ok":true,"pid":{},"service":"tovrel-control","version":"{}"}})",
                                      program.pid(), TOVREL_VERSION));

  // The bearer argument brings its own line ending, and Content-Length 2 counts the body {}.
  const auto request = [&](const std::string& bearer) {
    return test::http_exchange(port, "POST /v1/control/list_apps HTTP/1.1\r\nHost: 127.0.0.1\r\n" + bearer +
                                         "Content-Type: application/json\r\nContent-Length: 2\r\n"
                                         "Connection: close\r\n\r\n{}");
  };
  const auto refused = request("Authorization: Bearer wrong\r\n");
  ASSERT_TRUE(refused);
  EXPECT_EQ(refused->status, 401);
  const auto answered = request("Authorization: Bearer " + token + "\r\n");
  ASSERT_TRUE(answered);
  // A 400 with the command's own message shows that the right token got past the 401 above and
  // reached the command.
  EXPECT_EQ(answered->status, 400);
  EXPECT_EQ(answered->body, "control: list_apps not implemented on this platform");

  EXPECT_TRUE(program.running()) << test::read_file(output);
  // Read after both requests, so the log covers startup as well as the refused and the accepted
  // call.
  EXPECT_EQ(test::read_file(output).find(token), std::string::npos) << "the token is never logged";
}

}  // namespace
}  // namespace tovrel
