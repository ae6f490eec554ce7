/*
 * Installs a downloaded update and checks what is left on disk and which process runs afterwards.
 * A successful install asks the application to quit, so the main test runs this binary again as a
 * child, which stores the package in its managed state, dispatches update_install and exits with
 * the code asked for. The parent then examines the replaced file and the marker written by the
 * started script. The other tests call update_install directly and compare its error texts.
 */
#include <fmt/core.h>
#include <gtest/gtest.h>
#include <sodium.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <thread>

#include "app/app_config.hpp"
#include "app/dispatcher.hpp"
#include "framework/detail.hpp"
#include "support/headless_app.hpp"
#include "support/temp_dir.hpp"
#include "support/update_feed_fixture.hpp"
#include "support/update_key.hpp"
#include "updater_commands/update_commands.hpp"

namespace tovrel {
namespace {

using test::TempDir;

// The script in kNewVersion spells this name out, so the two must change together. It reaches the
// script by inheritance, from the parent through the child.
constexpr const char* kChildDirVariable = "TOVREL_TEST_INSTALL_DIR";

// The new version: it notes that it started and whether the old process was gone by then.
constexpr const char* kNewVersion = R"(#!/bin/sh
state=gone
# A zombie, or no entry at all once it has been reaped, both mean the old process is gone.
if grep -qs '^State:[[:space:]]*[^Z[:space:]]' /proc/$TOVREL_TEST_OLD_PID/status; then
  state=alive
fi
echo "started, old process $state" > "$TOVREL_TEST_INSTALL_DIR/marker"
)";

std::string sha256(const std::string& bytes) {
  unsigned char digest[crypto_hash_sha256_BYTES];
  crypto_hash_sha256(digest, reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
  return std::string(reinterpret_cast<const char*>(digest), sizeof digest);
}

// The state after a check and a verified download of version 2.0.0.
void set_downloaded(PendingUpdate& pending, const std::string& package) {
  // Version and signature agree between the record and the package; the tests for refused installs
  // break that agreement by setting another record afterwards.
  pending.set_update(UpdateRecord{.version = "2.0.0", .current_version = "1.9.11", .signature = "sig"});
  pending.store_package({.version = "2.0.0", .signature = "sig", .bytes = package});
}

// Not a test of its own (ChildRole.* stay out of the CTest list):
// UpdateInstall.ReplacesTheExecutableAndStartsTheNewOneAfterExit runs this test binary again
// with only this case, as the application being updated.
TEST(ChildRole, DISABLED_UpdatedApplication) {
  const char* dir = std::getenv(kChildDirVariable);
  if (dir == nullptr) GTEST_FAIL() << "runs only as the application being updated";
  // Set before the dispatch, so that the script started by the install inherits it and can look
  // this process up in /proc.
  setenv("TOVREL_TEST_OLD_PID", std::to_string(getpid()).c_str(), 1);
  const std::filesystem::path folder(dir);

  test::HeadlessApp app(test::context_with_update_key(), handle_invoke);
  auto& state = app.handle().internals();
  auto pending = std::make_shared<PendingUpdate>(folder / "Tovrel");
  set_downloaded(*pending, test::read_file(folder / "package"));
  state.managed[typeid(PendingUpdate)] = pending;

  // A successful install gives no answer. Printing makes one visible to the parent, which searches
  // the output for "answered".
  auto responder = std::make_shared<framework::Responder>(
      [](bool ok, nlohmann::json value) { fmt::print("answered {} {}\n", ok, value.dump()); });
  app.handle().dispatch({.command = "update_install", .origin = test::main_window_origin(), .responder = responder});
  // The event loop would end now with the exit code asked for.
  fmt::print("quitting {} with {}\n", state.quitting, state.exit_code);
  // _Exit does not flush stdio buffers, so without this the lines printed to the output file could
  // be lost.
  std::fflush(stdout);
  // 3 marks a command that came back without asking to quit, where exit_code alone could read as
  // success.
  std::_Exit(state.quitting ? state.exit_code : 3);
}

TEST(UpdateInstall, ReplacesTheExecutableAndStartsTheNewOneAfterExit) {
  TempDir dir;
  const auto installed = dir / "Tovrel";
  std::filesystem::copy_file("/bin/true", installed);
  dir.write("package", kNewVersion);

  const auto out = dir / "child.out";
  test::ScopedEnv child_dir(kChildDirVariable, dir.path().c_str());
  const int status = test::run_self_as_child("ChildRole.DISABLED_UpdatedApplication", out);
  ASSERT_NE(status, -1) << "the child did not start";

  const std::string child_output = test::read_file(out);
  ASSERT_TRUE(WIFEXITED(status)) << child_output;
  EXPECT_EQ(WEXITSTATUS(status), 0) << child_output;
  EXPECT_NE(child_output.find("quitting true with 0"), std::string::npos) << child_output;
  EXPECT_EQ(child_output.find("answered"), std::string::npos) << child_output;

  EXPECT_EQ(sha256(test::read_file(installed)), sha256(kNewVersion));
  struct stat info {};
  ASSERT_EQ(stat(installed.c_str(), &info), 0);
  // The mask drops the file type but keeps the set-id and sticky bits, so exactly rwxr-xr-x
  // passes.
  EXPECT_EQ(info.st_mode & 07777, 0755u);

  const auto marker = dir / "marker";
  // The script runs on its own after the child has ended, so the marker may come late: up to 200
  // waits of 25 ms, 5 seconds in all.
  for (int i = 0; i < 200 && test::read_file(marker).empty(); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(25));
  EXPECT_EQ(test::read_file(marker), "started, old process gone\n");

  for (const auto& entry : std::filesystem::directory_iterator(dir.path())) {
    EXPECT_FALSE(entry.path().filename().string().starts_with(".Tovrel.update-")) << "left behind: " << entry.path();
  }
}

TEST(UpdateInstall, NeedsTheBytesOfTheCheckedUpdate) {
  TempDir dir;
  const auto target = dir.write("Tovrel", "old");

  PendingUpdate nothing(target);
  EXPECT_EQ(update_install(nothing), std::unexpected(std::string("no update downloaded")));

  // A check that ended during the download left the bytes of the earlier update.
  PendingUpdate mixed(target);
  set_downloaded(mixed, kNewVersion);
  // The stored package is 2.0.0 with "sig" while the record now says 2.0.1 with "other", so the
  // bytes no longer belong to the checked update.
  mixed.set_update(UpdateRecord{.version = "2.0.1", .current_version = "1.9.11", .signature = "other"});
  EXPECT_EQ(update_install(mixed), std::unexpected(std::string("no update downloaded")));

  PendingUpdate unchecked(target);
  set_downloaded(unchecked, kNewVersion);
  unchecked.set_update(std::nullopt);
  EXPECT_EQ(update_install(unchecked), std::unexpected(std::string("no update downloaded")));
  EXPECT_FALSE(unchecked.has_package()) << "bytes taken without an update are dropped";

  EXPECT_EQ(test::read_file(target), "old");
}

TEST(UpdateInstall, AFailedInstallConsumesTheBytes) {
  TempDir dir;
  // The parent folder does not exist, so creating the update file fails with ENOENT. The bytes are
  // used up by then, and the second call finds no download.
  PendingUpdate pending(dir / "missing" / "Tovrel");
  set_downloaded(pending, kNewVersion);
  EXPECT_EQ(update_install(pending),
            std::unexpected(std::string("cannot create the update file: No such file or directory (os error 2)")));
  EXPECT_EQ(update_install(pending), std::unexpected(std::string("no update downloaded")));
}

}  // namespace
}  // namespace tovrel
