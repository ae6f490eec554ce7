/*
 * Runs real shell commands through host_exec and compares both output streams, the exit code and
 * the time-out and truncation flags. Commands that are expected to start go through run, which
 * reports a refusal as a test failure; refusals are tested by calling host_exec directly and
 * comparing its text. Each test first creates a HostHome, since a command without a folder of its
 * own runs in HOME. The last test does the same for host_info, which answers even without HOME.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>

#include "host_tools/exec.hpp"
#include "host_tools/host_info.hpp"
#include "support/host_home.hpp"

namespace tovrel::host_tools {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using test::HostHome;

// Uses EXPECT because ASSERT cannot be used in a function that returns a value. After a refusal
// the caller gets a default ExecOutput, so its own checks go on without touching a missing value.
ExecOutput run(const std::string& command, std::optional<std::string> workdir = std::nullopt,
               std::optional<uint64_t> timeout = std::nullopt) {
  auto result = host_exec({.command = command, .workdir = std::move(workdir), .timeout = timeout}, {});
  EXPECT_TRUE(result) << command << ": " << (result ? "" : result.error());
  return result.value_or(ExecOutput{});
}

TEST(HostExec, CapturesOutputAndExitCode) {
  HostHome home;
  struct Case {
    const char* command;
    std::string stdout_text, stderr_text;
    int exit_code;
  };
  // The cat row shows that standard input is at its end from the start, so a command that reads it
  // does not hang. A shell killed by a signal reports 128 plus the signal number, so 9 gives 137.
  // The byte \377 is not valid UTF-8 and becomes U+FFFD.
  const Case cases[] = {
      {"exit 3", "", "", 3},
      {"printf out; printf err >&2", "out", "err", 0},
      {"echo only-errors >&2; exit 1", "", "only-errors\n", 1},
      {"  echo '  spaced'  ", "  spaced\n", "", 0},
      {"cat; echo read-nothing", "read-nothing\n", "", 0},
      {"printf '\\377ok\\n'", "\uFFFDok\n", "", 0},
      {"kill -9 $$", "", "", 137},
      {"no-such-program-here 2>/dev/null", "", "", 127},
  };
  for (const auto& c : cases) {
    const auto output = run(c.command);
    EXPECT_EQ(output.stdout_text, c.stdout_text) << c.command;
    EXPECT_EQ(output.stderr_text, c.stderr_text) << c.command;
    EXPECT_EQ(output.exit_code, c.exit_code) << c.command;
    EXPECT_FALSE(output.timed_out) << c.command;
    EXPECT_FALSE(output.truncated) << c.command;
  }
}

TEST(HostExec, KeepsTheFirst200000BytesOfEachStream) {
  HostHome home;
  // The limit applies to each stream separately: the cut in standard output leaves "small" on
  // standard error whole, while the one truncated flag covers both.
  const auto big = run("head -c 300000 /dev/zero | tr '\\0' a; echo small >&2");
  EXPECT_EQ(big.stdout_text, std::string(200000, 'a'));
  EXPECT_EQ(big.stderr_text, "small\n");
  EXPECT_TRUE(big.truncated);

  // A two-byte character cut at the boundary becomes U+FFFD.
  const auto cut = run("head -c 199999 /dev/zero | tr '\\0' a; printf '\\303\\251'");
  // The command writes 199,999 + 2 = 200,001 bytes, so only the first byte of the last character
  // is kept. The limit counts raw bytes: with the three-byte U+FFFD the text ends up at 200,002.
  EXPECT_EQ(cut.stdout_text, std::string(199999, 'a') + "\uFFFD");
  EXPECT_TRUE(cut.truncated);

  const auto exact = run("head -c 200000 /dev/zero | tr '\\0' b");
  EXPECT_EQ(exact.stdout_text.size(), 200000u);
  EXPECT_FALSE(exact.truncated);
}

TEST(HostExec, TimeOutStopsTheWholeProcessGroup) {
  HostHome home;
  struct Case {
    const char* command;
    uint64_t timeout;
    std::string stdout_text;
    bool timed_out;
    int exit_code;
  };
  // Time-outs are in milliseconds. The flag tells whether the shell itself was stopped, with exit
  // code -1; if the shell ended before, its own code stays, even when processes it left behind had
  // to be waited for. A time-out of 0 stops the command at once.
  const Case cases[] = {
      {"echo before; sleep 100 & sleep 100", 1000, "before\n", true, -1},
      // The shell ends at once, but what it left running holds the pipes until the time-out.
      {"sleep 100 & echo left", 1000, "left\n", false, 0},
      // A process that leaves the group keeps its pipe; the answer still comes in bounded time.
      {"setsid sleep 100 & exit 4", 500, "", false, 4},
      {"sleep 5", 0, "", true, -1},
  };
  for (const auto& c : cases) {
    const auto started = std::chrono::steady_clock::now();
    const auto output = run(c.command, std::nullopt, c.timeout);
    const auto took = std::chrono::steady_clock::now() - started;
    EXPECT_EQ(output.stdout_text, c.stdout_text) << c.command;
    EXPECT_EQ(output.timed_out, c.timed_out) << c.command;
    EXPECT_EQ(output.exit_code, c.exit_code) << c.command;
    // The three seconds allow for a slow machine, yet stay below the shortest sleep of five, so a
    // command that ran to its end would fail here.
    EXPECT_LT(took, std::chrono::milliseconds(c.timeout) + 3s) << c.command;
  }
}

TEST(HostExec, RunsInAFolderJudgedByThePathPolicy) {
  HostHome home;
  fs::create_directories(home / "projects");
  fs::create_directories(home / ".ssh");
  EXPECT_EQ(run("pwd").stdout_text, home.path().string() + "\n");
  EXPECT_EQ(run("pwd", "~/projects").stdout_text, (home / "projects").string() + "\n");

  // The first four kinds of refusal come from different points: ~/missing passes the path policy
  // and fails only when the command is started there, hence the system's error text.
  const std::pair<std::string, std::string> refused[] = {
      {"/etc", home.expand("path is outside the accessible area ({home}): /etc")},
      {"", "path is required"},
      {"~/.ssh", home.expand("access to credential and key material is blocked on this machine: {home}/.ssh")},
      {"~/missing", "could not start command: No such file or directory (os error 2)"},
      {"~/.config/dev.tovrel.desktop",
       home.expand(
           "access to credential and key material is blocked on this machine: {home}/.config/dev.tovrel.desktop")},
  };
  for (const auto& [workdir, text] : refused) {
    EXPECT_EQ(host_exec({.command = "pwd", .workdir = workdir}, home.app_data()).error(), text) << workdir;
  }
  EXPECT_EQ(host_exec({.command = "   "}, home.app_data()).error(), "command is required");
  // Comes last, because the checks above need HOME to resolve "~" and the default folder.
  test::ScopedEnv no_home("HOME", nullptr);
  EXPECT_EQ(host_exec({.command = "pwd"}, home.app_data()).error(), "cannot resolve the home directory");
}

TEST(HostExec, ChildSeesNoDescriptorsBeyondTheStandardThree) {
  HostHome home;
  // A descriptor that was opened without close-on-exec, as a library might.
  const int leaked = open("/dev/null", O_RDONLY);
  // A number below 3 would mean a standard stream was closed, and the expected list could not show
  // a leak.
  ASSERT_GE(leaked, 3);
  // The shell's own descriptors, listed by a child while the shell waits for it.
  const auto output = run("ls /proc/$$/fd; true");
  close(leaked);
  // The trailing "true" in the command keeps the shell alive beside ls. A shell may replace itself
  // with its last command; $$ would then name ls, which has the listed folder open as one more
  // descriptor.
  EXPECT_EQ(output.stdout_text, "0\n1\n2\n");
}

TEST(HostInfo, DescribesThisComputerAndNeverFails) {
  HostHome home;
  const auto info = host_info();
  EXPECT_EQ(info.platform, "linux");
  EXPECT_FALSE(info.hostname.empty());
  EXPECT_NE(info.os_version.find("Linux"), std::string::npos) << info.os_version;
  EXPECT_EQ(info.workdir, home.path().string());
  // These 21 characters fix platform as the first key and show that another key follows it.
  EXPECT_EQ(to_json(info).dump().substr(0, 21), "{\"platform\":\"linux\",\"");

  // Without HOME the folder is just empty, where host_exec refuses to run.
  test::ScopedEnv no_home("HOME", nullptr);
  EXPECT_EQ(host_info().workdir, "");
}

}  // namespace
}  // namespace tovrel::host_tools
