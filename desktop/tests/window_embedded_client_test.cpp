// The web client as shipped (the embedded dist/) in the real window with the real bridge.
#include <fmt/format.h>
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <thread>

#include "app/app_config.hpp"
#include "app/run.hpp"
#include "support/fake_default_handler.hpp"
#include "support/host_home.hpp"
#include "support/loopback_http.hpp"
#include "support/temp_dir.hpp"
#include "support/window_harness.hpp"

const tovrel::framework::AssetTable& tovrel_embedded_assets();

namespace tovrel {
namespace {

using namespace std::chrono_literals;
using test::FakeDefaultHandler;

const auto* const fake_handler = ::testing::AddGlobalTestEnvironment(new test::FakeDefaultHandlerFirst);

// The service as far as the sign-in page needs it, answering the host's origin: its
// configuration, the session check (which refuses, so the client goes back to sign-in) and an
// update feed without updates.
std::string service_answer(const test::HttpMessage& request) {
  const std::string cors =
      "Access-Control-Allow-Origin: tovrel://localhost\r\nAccess-Control-Allow-Headers: authorization, "
      "content-type\r\nAccess-Control-Allow-Methods: GET, POST\r\nConnection: close\r\n";
  const auto answer = [&](const char* status, const std::string& body) {
    return fmt::format("HTTP/1.1 {}\r\n{}Content-Type: application/json\r\nContent-Length: {}\r\n\r\n{}", status, cors,
                       body.size(), body);
  };
  if (request.start_line.starts_with("OPTIONS ")) return answer("204 No Content", "");
  if (request.start_line.starts_with("GET /api/config ")) return answer("200 OK", "{}");
  if (request.start_line.starts_with("GET /auth/me ")) return answer("401 Unauthorized", R"({"error":"unknown"})");
  if (request.start_line.starts_with("GET /api/desktop/update/")) return answer("204 No Content", "");
  return answer("404 Not Found", R"({"error":"not found"})");
}

// Records what would show as an error in the page's console: console.error calls, uncaught
// errors, failed loads of the page's own resources and unhandled rejections.
constexpr const char* kErrorRecorder = R"(
window.__pageErrors = [];
const record = (kind, text) => window.__pageErrors.push(kind + ': ' + text);
const original = console.error.bind(console);
console.error = (...args) => { record('console.error', args.map(String).join(' ')); original(...args); };
window.addEventListener('error', (e) => record('error', e.message || (e.target && (e.target.src || e.target.href)) || 'load failed'), true);
window.addEventListener('unhandledrejection', (e) => record('unhandledrejection', String(e.reason)));
)";

std::string text_of(const std::expected<std::string, std::string>& value) {
  return value ? *value : "error: " + value.error();
}

TEST(WindowEmbeddedClient, ShowsTheSignInPageAndSignsInThroughTheRealBridge) {
  test::FakeHttpServer service(service_answer);
  const std::string service_url = fmt::format("http://127.0.0.1:{}", service.port());
  test::ScopedEnv feed("TOVREL_UPDATE_ENDPOINT",
                       (service_url + "/api/desktop/update/{{target}}/{{current_version}}").c_str());
  test::run_window_app(
      application_builder(std::make_shared<PendingUpdate>()), generated_context(tovrel_embedded_assets()),
      [&](framework::AppHandle& app) {
        ASSERT_TRUE(test::wait_for_page(app));
        test::add_start_script(app, kErrorRecorder);
        // Stored at the start of the load, so the reloaded page reads it whenever storage is flushed.
        test::add_start_script(app,
                               "localStorage.setItem('tovrel.server', " + nlohmann::json(service_url).dump() + ");");
        ASSERT_TRUE(test::eval_js(app, "location.reload(); return 1;"));
        // Without a session the client in the host shows its own sign-in page; in a plain browser
        // it would leave for the service's page instead.
        ASSERT_TRUE(test::wait_for_js(app,
                                      "Array.isArray(window.__pageErrors) && "
                                      "document.querySelector('h1.signin-title')?.textContent === 'Sign in.' && "
                                      "[...document.querySelectorAll('button')].some(b => b.textContent === "
                                      "'Continue with email')",
                                      30s))
            << text_of(test::eval_js(app, "return document.body.innerText;"));
        // Its style sheet came from the embedded table too.
        EXPECT_NE(
            text_of(test::eval_js(app, "return getComputedStyle(document.querySelector('.signin-page')).display;")),
            "\"inline\"");
        EXPECT_EQ(text_of(test::eval_js(app, "return window.__pageErrors;")), "[]");

        // E-mail sign-in goes through the host: oauth_login opens the browser (the fake handler)
        // and waits on its loopback listener, where this test plays the service's hand-back.
        ASSERT_TRUE(test::eval_js(app,
                                  "[...document.querySelectorAll('button')].find(b => b.textContent === "
                                  "'Continue with email').click(); return 1;"));
        for (auto deadline = std::chrono::steady_clock::now() + 20s;
             FakeDefaultHandler::opened().empty() && std::chrono::steady_clock::now() < deadline;) {
          std::this_thread::sleep_for(20ms);
        }
        ASSERT_EQ(FakeDefaultHandler::opened().size(), 1u);
        EXPECT_TRUE(FakeDefaultHandler::opened()[0].starts_with(service_url + "/login?"))
            << FakeDefaultHandler::opened()[0];
        const auto callback = test::http_exchange(
            19285, "GET /callback?token=from-the-host HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n");
        ASSERT_TRUE(callback);
        EXPECT_EQ(callback->status, 200);

        // The answer reached the client's own code: it checks the new session with that token.
        const auto checked_with_token = [&] {
          for (const auto& received : service.wait_for(1000, 100ms)) {
            if (received.request.start_line.starts_with("GET /auth/me ") &&
                received.request.header("authorization") == "Bearer from-the-host") {
              return true;
            }
          }
          return false;
        };
        bool checked = false;
        for (auto deadline = std::chrono::steady_clock::now() + 20s;
             !checked && std::chrono::steady_clock::now() < deadline;) {
          checked = checked_with_token();
        }
        EXPECT_TRUE(checked) << text_of(test::eval_js(app, "return document.body.innerText;"));
      });
}

// A kept cell view is someone's HTML; the client draws it in its frame shell, sandboxed to scripts
// only (a srcdoc frame would inherit the page's policy, which runs no inline script).
// Such a view asks the host to write a file through itself, its parent and the top page: none of
// the three reaches the bridge, while the client's own page does.
constexpr const char* kStoredView = R"(<p>a stored view</p><script>
const tries = [];
const write = (name, host) => host.invoke('host_write_file', {input: {path: PATH, content: 'escaped'}})
  .then(() => parent.postMessage({late: name + ':wrote'}, '*'), () => parent.postMessage({late: name + ':refused'}, '*'));
for (const [name, reach] of [['self', () => window], ['parent', () => parent], ['top', () => top]]) {
  try {
    const host = reach().__TOVREL_HOST__;
    if (host) { write(name, host); tries.push(name + ':called'); } else tries.push(name + ':none');
  } catch (e) { tries.push(name + ':' + e.name); }
}
parent.postMessage({tries}, '*');
</script>)";

TEST(WindowEmbeddedClient, AStoredViewCannotWriteThroughTheHost) {
  test::HostHome home;
  const auto escaped = home / "preview-escape.txt";
  const auto own = home / "page-wrote.txt";
  test::run_window_app(
      application_builder(std::make_shared<PendingUpdate>()), generated_context(tovrel_embedded_assets()),
      [&](framework::AppHandle& app) {
        ASSERT_TRUE(test::wait_for_page(app));
        ASSERT_TRUE(test::eval_js(app,
                                  "window.__pageWrote = null; window.__TOVREL_HOST__.invoke('host_write_file', {input: "
                                  "{path: " +
                                      nlohmann::json(own.string()).dump() +
                                      ", content: 'x'}}).then(() => window.__pageWrote = 'wrote', (e) => "
                                      "window.__pageWrote = String(e)); return 1;"));
        ASSERT_TRUE(test::wait_for_js(app, "window.__pageWrote !== null"));
        ASSERT_EQ(text_of(test::eval_js(app, "return window.__pageWrote;")), "\"wrote\"");
        EXPECT_TRUE(std::filesystem::exists(own));

        std::string view = kStoredView;
        view.replace(view.find("PATH"), 4, nlohmann::json(escaped.string()).dump());
        ASSERT_TRUE(test::eval_js(
            app, "window.__viewReports = []; const view = " + nlohmann::json(view).dump() +
                     "; const frame = document.createElement('iframe'); window.addEventListener('message', "
                     "(e) => { if (e.source === frame.contentWindow && e.data?.type === "
                     "'tovrel:frameShellReady') frame.contentWindow.postMessage({type: "
                     "'tovrel:frameDocument', html: view}, '*'); else window.__viewReports.push(e.data); }); "
                     "frame.setAttribute('sandbox', 'allow-scripts'); frame.setAttribute('referrerpolicy', "
                     "'no-referrer'); frame.title = 'Version preview'; frame.src = '/content-frame.html'; "
                     "document.body.append(frame); return 1;"));
        ASSERT_TRUE(test::wait_for_js(app, "window.__viewReports.some((r) => r && r.tries)"));
        EXPECT_EQ(text_of(test::eval_js(app, "return window.__viewReports.find((r) => r.tries).tries;")),
                  R"(["self:none","parent:SecurityError","top:SecurityError"])");
        // Whatever a late answer would say, give it time to arrive before looking for the file.
        std::this_thread::sleep_for(500ms);
        EXPECT_EQ(text_of(test::eval_js(app, "return window.__viewReports.filter((r) => r && r.late);")), "[]");
        EXPECT_FALSE(std::filesystem::exists(escaped));
      });
}

}  // namespace
}  // namespace tovrel
