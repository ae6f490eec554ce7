// The client's modules inside the real window: WebKitGTK, with its own raw-DEFLATE compressor,
// writes a folder archive that unzip accepts; a message frame, which runs no script, still sends
// its links to the system's opener and tells the page of edits.
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <memory>
#include <nlohmann/json.hpp>

#include "app/app_config.hpp"
#include "app/run.hpp"
#include "support/fake_default_handler.hpp"
#include "support/temp_dir.hpp"
#include "support/window_harness.hpp"

// Checks the client's browser modules by driving them from C++ in a live window. Each test bundles
// the modules with a shell command, starts the application through run_window_app, waits for the
// page, evaluates the bundle there and only then calls window.clientModules. Results come back as
// JSON text from eval_js, or are read outside the page: the archive by unzip, the opened links
// from the fake handler's record. A helper that fails to bundle returns an empty script, which the
// tests reject before opening a window.
const tovrel::framework::AssetTable& tovrel_embedded_assets();

namespace tovrel {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using nlohmann::json;
using test::FakeDefaultHandler;

// GIO reads the XDG folders once per process: the fake default handler goes in first.
const auto* const fake_handler = ::testing::AddGlobalTestEnvironment(new test::FakeDefaultHandlerFirst);

// Output and exit status of a command line; the test's own fixed commands only.
std::pair<std::string, int> run(const std::string& command) {
  // Only standard output is captured, so a caller that wants error messages in the text adds 2>&1
  // to its command.
  std::string out;
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return {"", -1};
  std::array<char, 4096> buffer{};
  while (const size_t read = fread(buffer.data(), 1, buffer.size(), pipe)) out.append(buffer.data(), read);
  // pclose waits for the command and returns its wait status, not the bare exit code: exit 1
  // arrives as 256 on Linux. Callers may therefore compare it only with 0.
  return {out, pclose(pipe)};
}

// The client's own modules, bundled by the flows' own harness, to load into the embedded page.
std::string harness_bundle() {
  // The command changes into the parent of the dist folder because the tsx and bundle.ts paths are
  // relative to it. The quotes keep a path with spaces in one piece.
  const auto root = fs::canonical(fs::path(TOVREL_DIST_DIR).parent_path());
  auto [script, status] = run("cd '" + root.string() + "' && node_modules/.bin/tsx e2e/harness/bundle.ts");
  // A failed run gives an empty string even if it printed something, so half a bundle is never
  // evaluated in the page.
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
        // The newline keeps the added return out of a line comment that might end the bundle, and
        // the 1 gives the evaluation a plain result.
        ASSERT_TRUE(test::eval_js(app, bundle + "\nreturn 1;")) << "the harness did not load";

        // The entries cover text that repeats and shrinks well, four bytes that deflate cannot
        // shrink, and a folder and file with non-ASCII names. The archive is returned as an array
        // of numbers because results cross to C++ as JSON, which has no binary type.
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
        // Each number becomes one byte again, so a ZIP's opening 80, 75 turns back into the
        // characters PK.
        const auto bytes = json::parse(*zipped).get<std::vector<uint8_t>>();
        dir.write("webkit.zip", std::string(bytes.begin(), bytes.end()));
        // With -t, unzip unpacks every entry in memory and compares its checksum, so a wrong
        // stream or a damaged header fails here.
        const auto [tested, status] = run("unzip -t '" + (dir / "webkit.zip").string() + "' 2>&1");
        EXPECT_EQ(status, 0) << tested;
        EXPECT_NE(tested.find("No errors detected"), std::string::npos) << tested;
        // The test above would also pass for entries stored without compression. The -v listing
        // names each entry's method, and one Defl:N is enough to show that deflate was used.
        const auto [listed, listed_status] = run("unzip -v '" + (dir / "webkit.zip").string() + "' 2>&1");
        EXPECT_NE(listed.find("Defl:N"), std::string::npos) << "WebKit's compressor was not used:\n" << listed;
      },
      120s);
}

// A message whose links try every way out of its frame, and whose markup tries to run.
constexpr const char* kHostileMessage = R"html(<html><head><base target="_self"></head><body>
<script>parent.document.title = 'script ran'</script>
<img src="x" onerror="parent.document.title = 'handler ran'">
<p><a id="ok" href="https://example.org/ok?q=a%20b&amp;n=1#part" target="_blank">ok</a></p>
<p><a id="self" href="https://example.org/self" target="_self">self</a></p>
<p><a id="top" href="https://example.org/top" target="_top">top</a></p>
<p><a id="mail" href="mailto:someone@example.org">mail</a></p>
<p><a id="js" href="javascript:parent.document.title='link ran'">js</a></p>
<p><a id="relative" href="notes/today">relative</a></p>
<p><a id="file" href="file:///etc/passwd">file</a></p>
<p><a id="tel" href="tel:+15550100">tel</a></p>
</body></html>)html";

// The last message frame the harness mounted, as an expression.
constexpr const char* kFrame = "[...document.querySelectorAll('iframe[title=Message]')].at(-1)";

TEST(EmbeddedUploadsWindow, AMessageFrameSendsOnlyWebAndMailLinksToTheOpenerAndStaysPut) {
  const std::string bundle = harness_bundle();
  ASSERT_FALSE(bundle.empty()) << "the harness did not bundle";
  // Clears links recorded earlier, which would otherwise be compared with this test's list. A
  // missing file is no error for remove.
  std::filesystem::remove(FakeDefaultHandler::record());
  test::run_window_app(
      application_builder(std::make_shared<PendingUpdate>()), generated_context(tovrel_embedded_assets()),
      [&](framework::AppHandle& app) {
        ASSERT_TRUE(test::wait_for_page(app));
        ASSERT_TRUE(test::eval_js(app, bundle + "\nreturn 1;")) << "the harness did not load";
        // Taken before the message is mounted, as the state to compare with at the end: a script
        // that ran would change the title, and a link that escaped would change the address.
        const auto page = test::eval_js(app, "return [location.href, document.title];");
        ASSERT_TRUE(page);
        // Dumping the message as JSON yields a quoted JavaScript string with its quotes and line
        // breaks escaped. The false mounts it without editing; the edit test passes true.
        ASSERT_TRUE(test::eval_js(
            app, "window.clientModules.mountFrame(" + json(kHostileMessage).dump() + ", false); return 1;"));
        const std::string frame_document = std::string(kFrame) + ".contentDocument";
        // The link tel is the last element of the message, so finding it means the links before it
        // are parsed too. The optional chaining covers the time before the frame has a document.
        ASSERT_TRUE(test::wait_for_js(app, frame_document + "?.querySelector('style[data-tovrel]') && " +
                                               frame_document + ".getElementById('tel')"));

        for (const char* id : {"ok", "self", "top", "mail", "js", "relative", "file", "tel"}) {
          // A true result says only that the click script ran, not that a link was opened; that is
          // judged from the record below.
          EXPECT_TRUE(test::eval_js(app, frame_document + ".getElementById('" + id + "').click(); return 1;")) << id;
        }
        // In click order, with &amp; decoded to & by the HTML parser and %20 left as written. The
        // js, relative, file and tel links are missing because they must not reach the opener.
        const std::vector<std::string> expected = {"https://example.org/ok?q=a%20b&n=1#part",
                                                   "https://example.org/self", "https://example.org/top",
                                                   "mailto:someone@example.org"};
        EXPECT_EQ(FakeDefaultHandler::settled(expected.size()), expected);

        // The frame still shows the message, and nothing in it ran or moved the page.
        EXPECT_EQ(test::eval_js(app, "return " + frame_document + ".URL;"), R"("about:srcdoc")");
        // The double negation turns the element into a boolean, which can be returned as JSON.
        EXPECT_EQ(test::eval_js(app, "return !!" + frame_document + ".getElementById('ok');"), "true");
        EXPECT_EQ(test::eval_js(app, "return [location.href, document.title];"), page);
      },
      120s);
}

TEST(EmbeddedUploadsWindow, AMessageFrameTellsAnEditAndNothingOnceItIsUndone) {
  const std::string bundle = harness_bundle();
  ASSERT_FALSE(bundle.empty()) << "the harness did not bundle";
  test::run_window_app(
      application_builder(std::make_shared<PendingUpdate>()), generated_context(tovrel_embedded_assets()),
      [&](framework::AppHandle& app) {
        ASSERT_TRUE(test::wait_for_page(app));
        ASSERT_TRUE(test::eval_js(app, bundle + "\nreturn 1;")) << "the harness did not load";
        ASSERT_TRUE(test::eval_js(app, "window.clientModules.mountFrame('<p>Hello</p>', true); return 1;"));
        const std::string frame_document = std::string(kFrame) + ".contentDocument";
        // Editing commands have no effect until the document is editable, so the insertion must
        // wait for design mode.
        ASSERT_TRUE(test::wait_for_js(app, frame_document + "?.designMode === 'on'"));

        // Editing commands change the document as typing does, and fire no event the page listens to.
        ASSERT_TRUE(test::eval_js(app, "const d = " + frame_document +
                                           "; const text = d.querySelector('p').firstChild;"
                                           " d.getSelection().collapse(text, text.length);"
                                           " d.execCommand('insertText', false, '!'); return 1;"));
        EXPECT_TRUE(test::wait_for_js(app, "window.frameEdits.at(-1) === '<p>Hello!</p>'"))
            << *test::eval_js(app, "return window.frameEdits;");
        ASSERT_TRUE(test::eval_js(app, frame_document + ".execCommand('undo'); return 1;"));
        // After the undo the last entry must be undefined, but at(-1) on an empty array is
        // undefined too. Asking for more than one entry proves that the edit was told first and
        // its withdrawal after it.
        EXPECT_TRUE(test::wait_for_js(app, "window.frameEdits.length > 1 && window.frameEdits.at(-1) === undefined"))
            << *test::eval_js(app, "return window.frameEdits;");
      },
      120s);
}

}  // namespace
}  // namespace tovrel
