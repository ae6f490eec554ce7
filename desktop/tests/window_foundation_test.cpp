#include <fmt/core.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <thread>
#include <vector>

#include "framework/detail.hpp"
#include "support/temp_dir.hpp"
#include "support/window_harness.hpp"

namespace tovrel {
namespace {

using test::eval_js;
using test::wait_for_js;

// The JSON text of a script's result, or its error, so failures show what went wrong.
std::string js(framework::AppHandle& app, const std::string& body) {
  auto value = eval_js(app, body);
  return value ? *value : "error: " + value.error();
}

class WindowFoundation : public ::testing::Test {
 protected:
  test::TempDir config_home;
  test::ScopedEnv xdg{"XDG_CONFIG_HOME", config_home.path().c_str()};
};

TEST_F(WindowFoundation, MainWindowServesTheEmbeddedPage) {
  const int code = test::run_window_app(framework::Builder(), test::test_context(), [](framework::AppHandle& app) {
    test::on_main(app, [&] {
      auto& window = *app.internals().windows.at("main");
      EXPECT_STREQ(gtk_window_get_title(GTK_WINDOW(window.window)), "Tovrel");
      int width = 0, height = 0;
      gtk_window_get_default_size(GTK_WINDOW(window.window), &width, &height);
      EXPECT_EQ(width, 1000);
      EXPECT_EQ(height, 720);
      EXPECT_STREQ(webkit_web_view_get_uri(window.webview), "tovrel://localhost/index.html");
    });

    ASSERT_TRUE(wait_for_js(app, "document.readyState === 'complete' && window.fixtureModuleRan === true"))
        << "the page's module script did not run";
    EXPECT_EQ(eval_js(app, "return document.getElementById('status').textContent;").value_or("?"), "\"module ran\"");
    EXPECT_EQ(eval_js(app, "return getComputedStyle(document.body).backgroundColor;").value_or("?"),
              "\"rgb(1, 2, 3)\"");
    EXPECT_EQ(eval_js(app, "return location.origin;").value_or("?"), "\"tovrel://localhost\"");

    // Deep links of the single-page client load the page; files come back with their type.
    EXPECT_EQ(eval_js(app,
                      "const r = await fetch('/deep/link');"
                      "return [r.status, (await r.text()).includes('<title>fixture</title>')];")
                  .value_or("?"),
              "[200,true]");
    EXPECT_EQ(eval_js(app,
                      "const r = await fetch('/assets/app.css');"
                      "return [r.headers.get('content-type'), (await r.text()).includes('rgb(1, 2, 3)')];")
                  .value_or("?"),
              "[\"text/css\",true]");
    EXPECT_EQ(eval_js(app, "return (await fetch('/with%20space/file.txt')).text();").value_or("?"), "\"spaced\\n\"");
  });
  EXPECT_EQ(code, 0);
}

// One phase of the restart test, run in a child process of its own so that nothing of the
// first webview's processes can carry the value over.
TEST(WindowRestartPhase, DISABLED_Run) {
  const char* phase = getenv("TOVREL_TEST_PHASE");
  if (phase == nullptr) GTEST_SKIP() << "runs only as a child of LocalStorageSurvivesARestart";
  test::run_window_app(framework::Builder(), test::test_context(), [&](framework::AppHandle& app) {
    ASSERT_TRUE(test::wait_for_page(app));
    if (std::string(phase) == "write") {
      EXPECT_EQ(js(app, "localStorage.setItem('tovrel.test', 'kept'); return 1;"), "1");
      // WebKit writes local storage to disk shortly after a change, not at once.
      ASSERT_TRUE(
          test::wait_for_file_under(std::filesystem::path(getenv("XDG_CONFIG_HOME")) / "dev.tovrel.desktop" / "webview",
                                    "localstorage", std::string("k\0e\0p\0t\0", 8)));
    } else {
      EXPECT_EQ(js(app, "return localStorage.getItem('tovrel.test');"), "\"kept\"");
    }
  });
}

// What in the folder others could enter or read, as "mode path" lines.
std::vector<std::string> open_to_others(const std::filesystem::path& root) {
  namespace fs = std::filesystem;
  std::vector<std::string> found;
  const auto check = [&](const fs::path& path) {
    const auto status = fs::symlink_status(path);
    if (fs::is_symlink(status)) return;
    if ((status.permissions() & (fs::perms::group_all | fs::perms::others_all)) != fs::perms::none) {
      found.push_back(fmt::format("{:o} {}", static_cast<unsigned>(status.permissions()), path.string()));
    }
  };
  check(root);
  for (const auto& entry : fs::recursive_directory_iterator(root)) check(entry.path());
  return found;
}

TEST_F(WindowFoundation, LocalStorageSurvivesARestart) {
  const auto app_data = config_home.path() / "dev.tovrel.desktop";
  for (const char* phase : {"write", "read"}) {
    const std::string command =
        "TOVREL_TEST_PHASE=" + std::string(phase) + " /proc/" + std::to_string(getpid()) +
        "/exe --gtest_also_run_disabled_tests --gtest_filter=WindowRestartPhase.DISABLED_Run >" +
        (config_home.path() / "phase.log").string() + " 2>&1";
    const int status = std::system(command.c_str());
    EXPECT_EQ(status, 0) << phase << ":\n" << test::read_file(config_home.path() / "phase.log");
    // Saved accounts and session tokens live in there: nothing of it is open to others.
    EXPECT_EQ(open_to_others(app_data), std::vector<std::string>{}) << "after " << phase;
  }
}

}  // namespace
}  // namespace tovrel
