// The client's folder archive writer inside the real window: WebKitGTK, with its own raw-DEFLATE
// compressor, writes an archive that unzip accepts.
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <memory>
#include <nlohmann/json.hpp>

#include "lib/app_config.hpp"
#include "lib/run.hpp"
#include "support/temp_dir.hpp"
#include "support/window_harness.hpp"

const tovrel::framework::AssetTable& tovrel_embedded_assets();

namespace tovrel {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using nlohmann::json;

// Output and exit status of a command line; the test's own fixed commands only.
std::pair<std::string, int> run(const std::string& command) {
  std::string out;
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return {"", -1};
  std::array<char, 4096> buffer{};
  while (const size_t read = fread(buffer.data(), 1, buffer.size(), pipe)) out.append(buffer.data(), read);
  return {out, pclose(pipe)};
}

// The client's own modules, bundled as the flows bundle them, to load into the embedded page.
std::string harness_bundle() {
  const auto root = fs::canonical(fs::path(TOVREL_DIST_DIR).parent_path());
  auto [script, status] = run("cd '" + root.string() +
                              "' && node_modules/.bin/esbuild e2e/harness/uploadsEntry.tsx --bundle --format=iife "
                              "--jsx=automatic --target=es2022 --log-level=error "
                              "'--define:process.env.NODE_ENV=\"production\"'");
  return status == 0 ? script : "";
}

TEST(EmbeddedUploadsWindow, ZipsAFolderThatUnzipAccepts) {
  const std::string bundle = harness_bundle();
  ASSERT_FALSE(bundle.empty()) << "the harness did not bundle";
  test::TempDir dir;
  test::run_window_app(
      application_builder(std::make_shared<PendingUpdate>()), generated_context(tovrel_embedded_assets()),
      [&](framework::AppHandle& app) {
        ASSERT_TRUE(test::wait_for_page(app));
        ASSERT_TRUE(test::eval_js(app, bundle + "\nreturn 1;")) << "the harness did not load";

        const auto zipped = test::eval_js(app, R"(
          const text = 'a line of the report, long enough to be worth deflating\n'.repeat(40);
          const entries = [
            { path: 'folder/report.txt', file: new File([text], 'report.txt') },
            { path: 'folder/tiny.txt', file: new File(['tiny'], 'tiny.txt') },
            { path: 'folder/日本語/メモ.md', file: new File(['# メモ\n'.repeat(30)], 'メモ.md') },
          ];
          const archive = await window.clientModules.zipFolder(entries);
          return Array.from(new Uint8Array(await archive.arrayBuffer()));
        )",
                                          "main", 30s);
        ASSERT_TRUE(zipped) << zipped.error();
        const auto bytes = json::parse(*zipped).get<std::vector<uint8_t>>();
        dir.write("webkit.zip", std::string(bytes.begin(), bytes.end()));
        const auto [tested, status] = run("unzip -t '" + (dir / "webkit.zip").string() + "' 2>&1");
        EXPECT_EQ(status, 0) << tested;
        EXPECT_NE(tested.find("No errors detected"), std::string::npos) << tested;
        const auto [listed, listed_status] = run("unzip -v '" + (dir / "webkit.zip").string() + "' 2>&1");
        EXPECT_NE(listed.find("Defl:N"), std::string::npos) << "WebKit's compressor was not used:\n" << listed;
      },
      120s);
}

}  // namespace
}  // namespace tovrel
