// The update road in the real window with the real web client: a loopback feed offers a newer
// version signed with the tests' fixture key; the page's update pill appears, "Restart to update"
// puts the package in place of the executable (a copy in a temporary folder) and the new version
// starts once the old process is gone. A package with one flipped byte is refused: no pill, and
// the executable stays as it was.
#include <fmt/core.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <thread>

#include "app/run.hpp"
#include "framework/assets.hpp"
#include "support/host_home.hpp"
#include "support/temp_dir.hpp"
#include "support/update_feed_fixture.hpp"
#include "support/update_key.hpp"
#include "support/window_harness.hpp"

const tovrel::framework::AssetTable& tovrel_embedded_assets();

namespace tovrel {
namespace {

using namespace std::chrono_literals;
using test::FeedServer;
using test::ScopedEnv;
using test::SigningKey;
using test::TempDir;

constexpr const char* kChildDirVariable = "TOVREL_TEST_UPDATE_ROAD_DIR";
constexpr const char* kInstalled = "old version\n";

// The new version, a real executable carrying 2.0.0 in its version note: it notes that it
// started and whether the old process was gone by then.
const std::string kNewVersion = test::read_file(TOVREL_NEW_VERSION_PACKAGE);

// The page's own first check comes 8 s after it starts; the rest is the feed, the download and
// the page drawing the pill.
constexpr auto kPillWait = 40s;

// Runs the real application, its install target `target`, until `drive` returns or the
// application ends itself.
int run_application(const std::filesystem::path& target, std::function<void(framework::AppHandle&)> drive) {
  return test::run_window_app(application_builder(std::make_shared<PendingUpdate>(target)),
                              test::context_with_update_key(tovrel_embedded_assets()), std::move(drive), 90s);
}

// Not a test of its own (ChildRole.* stay out of the CTest list):
// UpdateRoad.RestartReplacesTheExecutableAndTheNewOneStarts runs this
// binary again with only this test, as the application being updated, since the new version
// starts only after the old process has exited.
TEST(ChildRole, DISABLED_UpdateRoadApplication) {
  const char* dir = std::getenv(kChildDirVariable);
  if (dir == nullptr) GTEST_FAIL() << "runs only as the application being updated";
  setenv("TOVREL_TEST_OLD_PID", std::to_string(getpid()).c_str(), 1);
  const std::filesystem::path folder(dir);
  const auto target = folder / "Tovrel";

  const int code = run_application(target, [&](framework::AppHandle& app) {
    if (!test::wait_for_js(app, "document.querySelector('.update-pill-btn') !== null", kPillWait)) {
      fmt::print("no pill\n");
      return;
    }
    const auto text = test::eval_js(app, "return document.querySelector('.update-pill-text').textContent;");
    fmt::print("pill {}\n", text.value_or("error: " + text.error()));
    std::fflush(stdout);
    const auto clicked = test::eval_js(app, "document.querySelector('.update-pill-btn').click(); return true;");
    if (!clicked) fmt::print("click failed: {}\n", clicked.error());
    // The host ends the application once the package is in place; until then the page waits.
    for (int i = 0; i < 200 && test::read_file(target) == kInstalled; ++i) std::this_thread::sleep_for(50ms);
    std::this_thread::sleep_for(2s);
  });
  fmt::print("exit {}\n", code);
  std::fflush(stdout);
  std::_Exit(code);
}

// A copy of the installed executable and a loopback feed that offers 2.0.0 with `package`,
// under a signature (made with the tests' fixture key, which the application is given) of the real new version.
class UpdateRoad : public testing::Test {
 protected:
  void offer(const std::string& package) {
    const std::string signature = key.sign(kNewVersion);
    ASSERT_FALSE(signature.empty()) << "minisign could not sign with the test key";
    feed.route("/packages/Tovrel-2.0.0", {200, package});
    const nlohmann::json answer = {{"version", "2.0.0"},
                                   {"notes", "Faster scenes"},
                                   {"pub_date", "2026-07-15T09:30:00Z"},
                                   {"url", feed.url("/packages/Tovrel-2.0.0")},
                                   {"signature", signature}};
    feed.route(fmt::format("/api/desktop/update/linux/{}", TOVREL_VERSION), {200, answer.dump()});
  }

  TempDir dir;
  test::HostHome home;
  std::filesystem::path installed = dir.write("Tovrel", kInstalled);
  FeedServer feed;
  SigningKey key{dir, "release", std::filesystem::path(TOVREL_FIXTURES_DIR) / "update/test.key"};
  ScopedEnv endpoint{"TOVREL_UPDATE_ENDPOINT", feed.url("/api/desktop/update/{{target}}/{{current_version}}").c_str()};
  ScopedEnv no_auto{"TOVREL_UPDATE_AUTO", nullptr};
};

TEST_F(UpdateRoad, RestartReplacesTheExecutableAndTheNewOneStarts) {
  offer(kNewVersion);
  if (HasFatalFailure()) return;

  const auto out = dir / "child.out";
  ScopedEnv child_dir(kChildDirVariable, dir.path().c_str());
  const int status = test::run_self_as_child("ChildRole.DISABLED_UpdateRoadApplication", out);
  ASSERT_NE(status, -1) << "the child did not start";

  const std::string child_output = test::read_file(out);
  ASSERT_TRUE(WIFEXITED(status)) << child_output;
  EXPECT_EQ(WEXITSTATUS(status), 0) << child_output;
  std::string asked;
  for (const auto& head : feed.requests()) asked += head.substr(0, head.find('\r')) + "\n";
  EXPECT_NE(child_output.find(R"(pill "Tovrel 2.0.0 is ready")"), std::string::npos) << child_output << asked;
  EXPECT_EQ(test::read_file(installed), kNewVersion) << child_output;

  const auto marker = dir / "marker";
  for (int i = 0; i < 200 && test::read_file(marker).empty(); ++i) std::this_thread::sleep_for(25ms);
  EXPECT_EQ(test::read_file(marker), "2.0.0 started, old process gone\n") << child_output;
}

TEST_F(UpdateRoad, APackageWithAFlippedByteLeavesNoPillAndTheExecutableUnchanged) {
  std::string flipped = kNewVersion;
  flipped[flipped.size() / 2] ^= 0x01;
  offer(flipped);
  if (HasFatalFailure()) return;

  const auto downloaded = [&] {
    for (const auto& head : feed.requests()) {
      if (head.starts_with("GET /packages/Tovrel-2.0.0 ")) return true;
    }
    return false;
  };
  run_application(installed, [&](framework::AppHandle& app) {
    ASSERT_TRUE(test::wait_for_page(app));
    for (auto waited = 0ms; waited < kPillWait && !downloaded(); waited += 100ms) std::this_thread::sleep_for(100ms);
    ASSERT_TRUE(downloaded()) << "the page never asked for the package";
    // The pill would show within this wait if the download had been taken.
    EXPECT_FALSE(test::wait_for_js(app, "document.querySelector('.update-pill') !== null", 3s));
  });
  EXPECT_EQ(test::read_file(installed), kInstalled);
}

}  // namespace
}  // namespace tovrel
