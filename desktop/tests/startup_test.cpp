/*
 * Checks how start-up ends when it cannot go on, how large a stack the context is built on, and
 * which values the built-in configuration holds. The failure cases hand run() a Startup or an
 * environment with one thing broken, inside EXPECT_EXIT, so exit code and error text are judged
 * from a child process while the test itself lives on. The remaining cases call the context
 * builders directly and look at what they return.
 */
#include <gtest/gtest.h>
#include <pthread.h>

#include <stdexcept>

#include "app/app_config.hpp"
#include "app/run.hpp"
#include "support/must_run.hpp"
#include "support/temp_dir.hpp"

const tovrel::framework::AssetTable& tovrel_test_assets();

namespace tovrel {
namespace {

using ::testing::ExitedWithCode;

// Sets the assets and the builder and leaves the other fields at their defaults, so a case can
// then change one of them, such as context_stack.
Startup startup_with(std::function<framework::Context(const framework::AssetTable&)> build) {
  return Startup{.assets = &tovrel_test_assets(), .build_context = std::move(build)};
}

// Death tests re-run this binary for each case: start-up forks nothing, but GTK may start threads.
class StartupDeathTest : public ::testing::Test {
 protected:
  void SetUp() override { GTEST_FLAG_SET(death_test_style, "threadsafe"); }
};

TEST_F(StartupDeathTest, ContextThreadThatCannotStartExits101) {
  Startup startup = startup_with(generated_context);
  startup.context_stack = size_t{1} << 46;  // far more than the machine can map
  // The expected text says 8MiB although this case asks for 2^46 bytes (64 TiB): the size in the
  // message does not follow context_stack.
  EXPECT_EXIT(run(startup), ExitedWithCode(101),
              "^unable to create thread with 8MiB stack: .* \\(os error [0-9]+\\)\n$");
}

TEST_F(StartupDeathTest, FailedContextBuildExits101) {
  const auto failing = [](const framework::AssetTable&) -> framework::Context {
    throw std::runtime_error("invalid package version");
  };
  // Without a leading ^ the pattern lets other output come before this line, but nothing after it.
  EXPECT_EXIT(run(startup_with(failing)), ExitedWithCode(101),
              "the generated application context failed during its creation\n$");
}

TEST_F(StartupDeathTest, NoDisplayExits101) {
  // GTK can reach a display through X11 or Wayland, so overriding one variable alone could still
  // leave it a way in.
  test::ScopedEnv display("DISPLAY", nullptr), wayland("WAYLAND_DISPLAY", nullptr);
  EXPECT_EXIT(run(startup_with(generated_context)), ExitedWithCode(101),
              "^error while running tovrel application: .*\n$");
}

TEST_F(StartupDeathTest, RefusedWindowEntryEndsSetupBeforeAnyTask) {
  if (getenv("DISPLAY") == nullptr) TOVREL_SKIP_OUTSIDE_CI("needs a display");
  test::TempDir config;
  test::ScopedEnv xdg("XDG_CONFIG_HOME", config.path().c_str());
  const auto refused_window = [](const framework::AssetTable& assets) {
    auto context = generated_context(assets);
    context.config.windows.front().label = "";
    return context;
  };
  EXPECT_EXIT(run(startup_with(refused_window)), ExitedWithCode(101),
              "^Failed to setup app: error encountered during setup hook: .+\n$");
  // The hook stopped at the window: the control files were never written.
  EXPECT_FALSE(std::filesystem::exists(config.path() / "dev.tovrel.desktop"));
}

TEST(Startup, ContextIsBuiltOnAnEightMebibyteStack) {
  // Filled in by the builder lambda, which asks about the thread it runs on; the value can be read
  // once the build has returned its context.
  size_t stack = 0;
  const auto context = build_context_on_big_stack(startup_with([&](const framework::AssetTable& assets) {
    pthread_attr_t attributes;
    pthread_getattr_np(pthread_self(), &attributes);
    pthread_attr_getstacksize(&attributes, &stack);
    pthread_attr_destroy(&attributes);
    return generated_context(assets);
  }));
  // 8 * 1024 * 1024 bytes.
  EXPECT_EQ(stack, 8'388'608u);
  EXPECT_EQ(context.config.product_name, "Tovrel");
}

TEST(AppConfig, BuiltInValues) {
  const auto context = generated_context(tovrel_test_assets());
  EXPECT_EQ(context.config.product_name, "Tovrel");
  EXPECT_EQ(context.config.identifier, "dev.tovrel.desktop");
  EXPECT_EQ(context.package.version.to_string(), "1.9.11");
  // ASSERT rather than EXPECT: front() on an empty list would be undefined, so the test has to
  // stop here.
  ASSERT_EQ(context.config.windows.size(), 1u);
  const auto& window = context.config.windows.front();
  EXPECT_EQ(window.label, "main");
  EXPECT_EQ(window.url, "index.html");
  EXPECT_EQ(window.title, "Tovrel");
  EXPECT_EQ(window.width, 1000);
  EXPECT_EQ(window.height, 720);
  EXPECT_FALSE(window.create);
  EXPECT_FALSE(window.drag_drop_enabled);
  const auto& updater = context.config.plugins.at("updater");
  EXPECT_EQ(updater.at("dangerousInsecureTransportProtocol"), true);
  EXPECT_TRUE(
      updater.at("endpoints").at(0).get<std::string>().ends_with("/api/desktop/update/{{target}}/{{current_version}}"));
  EXPECT_EQ(updater.at("windows").at("installMode"), "quiet");
  // At four bytes per pixel this is 256 pixels, as in a 16 by 16 icon.
  EXPECT_EQ(context.default_window_icon.rgba.size(), 1024u);
  EXPECT_FALSE(context.tray_icon.has_value());
}

}  // namespace
}  // namespace tovrel
