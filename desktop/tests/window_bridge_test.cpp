// The page bridge in the real window: calls and answers, where the bridge is seen and where
// calls are refused, the window's appearance, links opened outside, and a slow command.
#include <gtest/gtest.h>
#include <libsoup/soup.h>
#include <sys/stat.h>

#include <future>
#include <sstream>

#include "app/acl.hpp"
#include "app/dispatcher.hpp"
#include "framework/detail.hpp"
#include "framework/plugins/plugins.hpp"
#include "support/fake_default_handler.hpp"
#include "support/temp_dir.hpp"
#include "support/window_harness.hpp"

namespace tovrel {
namespace {

using namespace std::chrono_literals;
using test::eval_js;
using test::wait_for_js;

using test::FakeDefaultHandler;

// GIO reads the XDG folders once per process: the fake default handler goes in first.
const auto* const fake_handler = ::testing::AddGlobalTestEnvironment(new test::FakeDefaultHandlerFirst);

// The JSON text of a script's result (object keys sorted), or its error, so failures show what
// went wrong.
std::string js(framework::AppHandle& app, const std::string& body) {
  // A string result keeps its JSON quotes, so a page that returns released compares equal to
  // "released" with the quotes included. Parsing does not throw here: text that is not JSON is
  // passed on as it came.
  auto value = eval_js(app, body);
  if (!value) return "error: " + value.error();
  const auto parsed = nlohmann::json::parse(*value, nullptr, false);
  return parsed.is_discarded() ? *value : parsed.dump();
}

// "{ok, value}" of one call from the page, as JSON text.
std::string page_call(framework::AppHandle& app, const std::string& command, const std::string& args = "{}") {
  // The command is encoded as a JSON string, but args is pasted in as JavaScript source, so a
  // caller can pass an expression such as new Uint8Array([1, 2]). A rejection is caught on the
  // page and becomes a value, which lets tests compare refusals and results in the same way.
  return js(app, "try { return {ok: true, value: await window.__TOVREL_HOST__.invoke(" +
                     nlohmann::json(command).dump() + ", " + args +
                     ")}; } catch (e) { return {ok: false, value: e}; }");
}

// Uses the application's own link scope and, by default, its own command handler, so the answers
// tested are those of the application. A test can pass a handler that adds commands and forwards
// the rest.
framework::Builder bridge_builder(framework::InvokeHandler handler = handle_invoke) {
  framework::Builder builder;
  builder.plugin(
      framework::opener_plugin({.open_links = true, .url_scope = {kOpenerUrlScope.begin(), kOpenerUrlScope.end()}}));
  builder.plugin(framework::process_plugin());
  builder.invoke_handler(std::move(handler));
  return builder;
}

framework::Context bridge_context(const std::string& page = "bridge/index.html") {
  auto context = test::test_context();
  context.config.windows.front().url = page;
  return context;
}

// The origin is checked as well because an initial blank document can already be complete before
// the bridge page has loaded.
bool wait_for_bridge_page(framework::AppHandle& app) {
  return wait_for_js(app, "document.readyState === 'complete' && location.origin === 'tovrel://localhost'");
}

// A page of another origin on loopback, served from the main loop.
class OtherOrigin {
 public:
  explicit OtherOrigin(framework::AppHandle& app) : app_(app) {
    // The server is created on the main loop's thread, which then also delivers its requests; the
    // destructor goes back there to release it.
    test::on_main(app_, [&] {
      server_ = soup_server_new(nullptr, nullptr);
      // A null path registers the default handler, so "frame" and "page" are both answered with
      // the same document.
      soup_server_add_handler(server_, nullptr, serve, nullptr, nullptr);
      // Port 0 lets the system pick a free port, so the address is known only after listening has
      // begun and is read back below.
      soup_server_listen_local(server_, 0, SOUP_SERVER_LISTEN_IPV4_ONLY, nullptr);
      // The caller owns both the list and its URIs, hence the full free at the end; the text is
      // copied into base_ before it is freed.
      GSList* uris = soup_server_get_uris(server_);
      char* text = g_uri_to_string(static_cast<GUri*>(uris->data));
      base_ = text;
      g_free(text);
      g_slist_free_full(uris, reinterpret_cast<GDestroyNotify>(g_uri_unref));
    });
  }
  ~OtherOrigin() {
    test::on_main(app_, [&] { g_object_unref(server_); });
  }
  // Paths are given without a leading slash, because base_ already ends in one.
  std::string url(const std::string& path) const { return base_ + path; }

 private:
  static void serve(SoupServer*, SoupServerMessage* message, const char*, GHashTable*, gpointer) {
    // Static because SOUP_MEMORY_STATIC makes libsoup keep the pointer without copying, so the
    // text has to outlive every response.
    static const std::string page =
        "<!doctype html><html><body><script>"
        "parent.postMessage({where: 'other-origin', host: typeof window.__TOVREL_HOST__,"
        " handlers: typeof (window.webkit && window.webkit.messageHandlers)}, '*');"
        "</script></body></html>";
    soup_server_message_set_status(message, 200, nullptr);
    soup_server_message_set_response(message, "text/html", SOUP_MEMORY_STATIC, page.data(), page.size());
  }

  framework::AppHandle& app_;
  SoupServer* server_ = nullptr;
  std::string base_;
};

TEST(WindowBridge, CallsResolveWithTheResultAndRejectWithTheErrorText) {
  // Makes update_auto_install answer true; without the variable it answers false, as the slow
  // command test expects.
  test::ScopedEnv auto_install("TOVREL_UPDATE_AUTO", "1");
  test::run_window_app(bridge_builder(), bridge_context(), [](framework::AppHandle& app) {
    ASSERT_TRUE(wait_for_bridge_page(app));
    EXPECT_EQ(page_call(app, "update_auto_install"), R"({"ok":true,"value":true})");
    EXPECT_EQ(page_call(app, "nope"), R"({"ok":false,"value":"Command nope not found"})");
    // Records keep their own key order on the way to the page.
    EXPECT_EQ(js(app, "return Object.keys(await window.__TOVREL_HOST__.invoke('host_info')).join();"),
              R"("platform,hostname,os_version,workdir")");
    EXPECT_EQ(page_call(app, "control_get_app_state", "{input: {app: 7}}"),
              R"({"ok":false,"value":"invalid args `input` for command `control_get_app_state`: invalid type: )"
              R"(integer `7`, expected a string"})");
    // A byte array in place of a record is refused with a text of its own, different from the one
    // for a value of the wrong type.
    EXPECT_EQ(page_call(app, "control_get_app_state", "new Uint8Array([1, 2])"),
              R"({"ok":false,"value":"invalid args `input` for command `control_get_app_state`: command )"
              R"(control_get_app_state expected a value for key input but the IPC call used a bytes payload"})");
    // The main window's own page is refused here too: the ACL decides per command, and set_theme,
    // for example, is allowed to the same page.
    EXPECT_EQ(page_call(app, "plugin:window|set_title", "{value: 'x'}"),
              R"({"ok":false,"value":"Command plugin:window|set_title not allowed by ACL"})");

    // The page cannot replace or change the host object.
    EXPECT_EQ(js(app,
                 "const host = window.__TOVREL_HOST__;"
                 "try { window.__TOVREL_HOST__ = {}; } catch {}"
                 "try { host.invoke = () => 1; } catch {}"
                 "return [window.__TOVREL_HOST__ === host, Object.isFrozen(host), typeof window.webkit];"),
              R"([true,true,"undefined"])");
  });
}

// A same-origin frame reaches the page's bridge through `parent`, as any same-origin frame
// reaches its page's objects; the client's frames are sandboxed without same-origin, and those
// reach it neither directly nor through `parent` or `top`.
TEST(WindowBridge, WhichFramesReachTheBridge) {
  test::run_window_app(bridge_builder(), bridge_context("bridge/frames.html"), [](framework::AppHandle& app) {
    ASSERT_TRUE(wait_for_bridge_page(app));
    OtherOrigin other(app);
    // The page brings the same-origin and the sandboxed frame itself. This one is added by script
    // because the server's port is known only at run time.
    js(app, "const frame = document.createElement('iframe'); frame.src = " + nlohmann::json(other.url("frame")).dump() +
                "; document.body.append(frame); return 1;");
    // Frames load and post their reports independently, so the comparison has to wait until three
    // different ones have arrived.
    ASSERT_TRUE(wait_for_js(app, "Object.keys(window.frameReports).length === 3"))
        << js(app, "return window.frameReports;");
    EXPECT_EQ(js(app, "return window.frameReports;"),
              R"({"other-origin":{"handlers":"undefined","host":"undefined","where":"other-origin"},)"
              R"("same-origin":{"handlers":"undefined","host":"undefined","viaParent":"object","where":"same-origin"},)"
              R"("sandboxed":{"handlers":"undefined","host":"undefined","viaParent":"SecurityError",)"
              R"("viaTop":"SecurityError","where":"sandboxed"}})");
  });
}

TEST(WindowBridge, AnotherOriginInTheMainWindowIsRefused) {
  test::run_window_app(bridge_builder(), bridge_context(), [](framework::AppHandle& app) {
    ASSERT_TRUE(wait_for_bridge_page(app));
    OtherOrigin other(app);
    // Navigates the main window itself, so the window's label stays the same and only the origin
    // of the page differs.
    js(app, "location.href = " + nlohmann::json(other.url("page")).dump() + "; return 1;");
    // The protocol is part of the condition because the old page is complete as well until the
    // navigation takes effect.
    ASSERT_TRUE(wait_for_js(app, "location.protocol === 'http:' && document.readyState === 'complete'"));
    // The refusal comes from the ACL, which means that the host object exists on this page and the
    // call did reach the application.
    EXPECT_EQ(page_call(app, "update_auto_install"),
              R"({"ok":false,"value":"Command update_auto_install not allowed by ACL"})");
    EXPECT_EQ(page_call(app, "plugin:window|set_theme", "{value: 'dark'}"),
              R"({"ok":false,"value":"Command plugin:window|set_theme not allowed by ACL"})");
  });
}

TEST(WindowBridge, SetThemeDrivesPrefersColorScheme) {
  test::run_window_app(bridge_builder(), bridge_context(), [](framework::AppHandle& app) {
    ASSERT_TRUE(wait_for_bridge_page(app));
    const std::string dark = "matchMedia('(prefers-color-scheme: dark)').matches";
    // The desktop's own preference may be light or dark, so it is noted first; the text true or
    // false is pasted into the last comparison below.
    const std::string initially = js(app, "return " + dark + ";");
    EXPECT_EQ(page_call(app, "plugin:window|set_theme", "{value: 'dark'}"), R"({"ok":true,"value":null})");
    // The call can be answered before the page's media query has changed, so the new state is
    // waited for.
    EXPECT_TRUE(wait_for_js(app, dark));
    EXPECT_EQ(page_call(app, "plugin:window|set_theme", "{value: 'light'}"), R"({"ok":true,"value":null})");
    EXPECT_TRUE(wait_for_js(app, "!" + dark));
    EXPECT_EQ(page_call(app, "plugin:window|set_theme", "{value: 'dark'}"), R"({"ok":true,"value":null})");
    EXPECT_TRUE(wait_for_js(app, dark));
    // Null gives up the forced theme. It follows a forced dark one, so on a light desktop the page
    // has to change back visibly.
    EXPECT_EQ(page_call(app, "plugin:window|set_theme", "{value: null}"), R"({"ok":true,"value":null})");
    EXPECT_TRUE(wait_for_js(app, dark + " === " + initially));
    EXPECT_EQ(page_call(app, "plugin:window|set_theme", "{value: 'sepia'}"),
              R"({"ok":false,"value":"invalid args `value` for command `set_theme`: unknown variant `sepia`, )"
              R"(expected `light` or `dark`"})");
  });
}

TEST(WindowBridge, LinksForANewWindowOpenWithTheDefaultHandler) {
  // The record file is shared by the tests of this process, so addresses left by an earlier one
  // would spoil the exact comparison below.
  std::filesystem::remove(FakeDefaultHandler::record());
  test::run_window_app(bridge_builder(), bridge_context(), [](framework::AppHandle& app) {
    ASSERT_TRUE(wait_for_bridge_page(app));
    // dispatchEvent answers false when a listener cancelled the click.
    const auto click = [&](const std::string& id, const std::string& init = "") {
      // init is pasted behind the other event options, so it has to begin with a comma, as in ",
      // ctrlKey: true".
      return js(app, "return document.getElementById('" + id +
                         "').dispatchEvent(new MouseEvent('click', {bubbles: true, cancelable: true, button: 0" + init +
                         "}));");
    };
    // False means that the click was cancelled, so the page does not follow the link itself and
    // the address goes to the default handler. A plain link is treated this way when Ctrl is held.
    EXPECT_EQ(click("blank-https"), "false");
    EXPECT_EQ(click("plain-https", ", ctrlKey: true"), "false");
    EXPECT_EQ(click("blank-mail"), "false");
    EXPECT_EQ(click("blank-file"), "true") << "a file link is never intercepted";
    EXPECT_EQ(click("blank-https", ", altKey: true"), "true") << "Alt-clicks are the page's";
    const std::vector<std::string> expected = {"https://example.test/opened?q=1", "https://example.test/plain",
                                               "mailto:someone@example.test"};
    // The handler runs outside this process and may lag behind the clicks, so its record is read
    // once it has settled. The file link and the Alt-click must not appear in it.
    EXPECT_EQ(FakeDefaultHandler::settled(expected.size()), expected);
    EXPECT_EQ(js(app, "return location.pathname;"), R"("/bridge/index.html")");

    // The scope decides what open_url may open, also when the page calls it directly.
    EXPECT_EQ(page_call(app, "plugin:opener|open_url", "{url: 'file:///etc/passwd'}"),
              R"({"ok":false,"value":"Not allowed to open url file:///etc/passwd"})");
    EXPECT_EQ(page_call(app, "plugin:opener|open_url", "{url: 'tel:+15550100'}"), R"({"ok":true,"value":null})");
  });
}

TEST(WindowBridge, ASlowCommandLeavesTheWindowResponsive) {
  // The handler is copied into the builder, so what it captures must be copyable: a shared_future
  // is, a plain future is not.
  std::promise<void> release;
  std::shared_future<void> released = release.get_future().share();
  auto handler = [released](framework::Invoke& call, framework::AppHandle& app) {
    // Other commands go on to the application's handler, which lets the page make a normal call
    // while this one waits.
    if (call.command != "test_wait") return handle_invoke(call, app);
    // The limit lets the handler finish even if the test fails before it releases the promise.
    released.wait_for(30s);
    call.responder->resolve("released");
    return true;
  };
  test::run_window_app(bridge_builder(handler), bridge_context(), [&](framework::AppHandle& app) {
    ASSERT_TRUE(wait_for_bridge_page(app));
    // The script returns at once instead of awaiting the call, since the promise is released only
    // further down; the answer is left in window.slowAnswer.
    js(app, "window.__TOVREL_HOST__.invoke('test_wait').then((v) => { window.slowAnswer = v; }); return 1;");
    // While the command runs, the page answers scripts and further calls.
    EXPECT_EQ(page_call(app, "update_auto_install"), R"({"ok":true,"value":false})");
    // Checked before the release, so the calls above were certainly answered while the slow one
    // was still waiting.
    EXPECT_EQ(js(app, "return window.slowAnswer === undefined;"), "true");
    release.set_value();
    EXPECT_TRUE(wait_for_js(app, "window.slowAnswer === 'released'"));
  });
}

TEST(WindowBridge, HostToolsAnswerTheirRecordsToThePage) {
  test::TempDir profile;
  profile.write("x.txt", "hello from the profile");
  // The home folder is both what ~ stands for and the area that may be read, so the test file lies
  // inside it and /etc/hostname outside.
  test::ScopedEnv home("HOME", profile.path().c_str());
  test::run_window_app(bridge_builder(), bridge_context(), [&](framework::AppHandle& app) {
    ASSERT_TRUE(wait_for_bridge_page(app));
    // size_bytes counts the 22 bytes of the text written above. Both sides of the comparison are
    // dumped with sorted keys, so the order here does not matter.
    const auto expected = nlohmann::json{{"ok", true},
                                         {"value",
                                          {{"path", (profile / "x.txt").string()},
                                           {"content", "hello from the profile"},
                                           {"encoding", "utf8"},
                                           {"mime_type", "text/plain"},
                                           {"size_bytes", 22},
                                           {"truncated", false}}}};
    EXPECT_EQ(page_call(app, "host_read_file", "{input: {path: '~/x.txt'}}"), expected.dump());
    EXPECT_EQ(page_call(app, "host_read_file", "{input: {path: '/etc/hostname'}}"),
              nlohmann::json(
                  {{"ok", false},
                   {"value", "path is outside the accessible area (" + profile.path().string() + "): /etc/hostname"}})
                  .dump());
  });
}

// Megabytes each way: text with quotes, backslashes, control and multi-byte characters goes out as an
// argument, lands on disk byte for byte, and comes back as the same string.
TEST(WindowBridge, LargeArgumentsAndAnswersArriveWhole) {
  test::TempDir profile;
  test::ScopedEnv home("HOME", profile.path().c_str());
  test::run_window_app(bridge_builder(), bridge_context(), [&](framework::AppHandle& app) {
    ASSERT_TRUE(wait_for_bridge_page(app));
    // One line is 36 bytes in UTF-8. Passing 3145728 bytes takes 87382 of them, which makes
    // 3145752 bytes.
    const std::string line = "ä \"quoted\" \\ tab\t ✓ 😀 \u2028 end\n";
    std::string expected;
    while (expected.size() < (3u << 20)) expected += line;
    // Exact, because the loop appends whole lines. The page repeats the line this often and so
    // builds the same text without megabytes of script.
    const size_t lines = expected.size() / line.size();
    // The read limit of 8000000 lies above the file's size, so truncated has to be false. The
    // contents are compared on the page, and only sizes and flags come back.
    EXPECT_EQ(
        js(app, "const content = " + nlohmann::json(line).dump() + ".repeat(" + std::to_string(lines) +
                    ");"
                    "const host = window.__TOVREL_HOST__;"
                    "const written = await host.invoke('host_write_file', {input: {path: '~/big.txt', content}});"
                    "const read = await host.invoke('host_read_file', {input: {path: '~/big.txt', limit: 8000000}});"
                    "return [written.bytes_written, read.size_bytes, read.truncated, read.content === content];"),
        nlohmann::json::array({expected.size(), expected.size(), false, true}).dump());
    // Checks the file itself as well, since a change made on writing and undone on reading would
    // not show on the page.
    EXPECT_EQ(test::read_file(profile / "big.txt"), expected);
  });
}

// Many calls in flight at once: each caller gets its own answer, also when the page sends the
// bridge's events itself with texts that are not calls.
TEST(WindowBridge, ABurstOfCallsAnswersEachCallerWithItsOwnAnswer) {
  test::ScopedEnv auto_install("TOVREL_UPDATE_AUTO", "1");
  test::run_window_app(bridge_builder(), bridge_context(), [](framework::AppHandle& app) {
    ASSERT_TRUE(wait_for_bridge_page(app));
    // Odd calls must resolve to true, and even ones must reject with their own name, such as
    // nope4. At i = 50, 150 and so on up to 950 the page also sends four malformed calls and a
    // forged answer, numbered 52 at i = 50. The result lists the indices that went wrong;
    // filter(String) drops the empty strings but keeps index 0, which a plain truth test would
    // lose.
    EXPECT_EQ(
        js(app,
           "const host = window.__TOVREL_HOST__;"
           "const calls = Array.from({length: 1000}, (_, i) => {"
           "  if (i % 100 === 50) {"
           "    for (const detail of ['no space', 'x not json', 'y {\"name\": 1}', 42])"
           "      window.dispatchEvent(new CustomEvent('tovrel-bridge:call', {detail}));"
           "    window.dispatchEvent(new CustomEvent('tovrel-bridge:answer', {detail: (i + 2) + ' 1\"forged\"'}));"
           "  }"
           "  return i % 2 ? host.invoke('update_auto_install').then((value) => value === true)"
           "               : host.invoke('nope' + i).then(() => false,"
           "                   (error) => error === 'Command nope' + i + ' not found');"
           "});"
           "const answers = await Promise.all(calls);"
           "return answers.map((right, i) => right ? '' : i).filter(String).join();"),
        R"("")");
  });
}

// The window's label travels with every call: the same page in a second window is refused.
TEST(WindowBridge, ACallFromAnotherWindowIsRefused) {
  test::ScopedEnv auto_install("TOVREL_UPDATE_AUTO", "1");
  test::run_window_app(bridge_builder(), bridge_context(), [](framework::AppHandle& app) {
    ASSERT_TRUE(wait_for_bridge_page(app));
    test::on_main(app, [&] {
      // A copy of the main window's entry with only the label changed, so a refusal cannot come
      // from a different page or origin.
      auto entry = app.context().config.windows.front();
      entry.label = "settings";
      auto window = framework::WindowBuilder::from_config(app, entry);
      // A failed assertion leaves just this lambda; the wait for the settings page below then ends
      // the test.
      ASSERT_TRUE(window.has_value()) << window.error();
      ASSERT_TRUE(window->build().has_value());
    });
    ASSERT_TRUE(test::wait_for_page(app, "settings"));
    const std::string call =
        "try { return await window.__TOVREL_HOST__.invoke('update_auto_install'); }"
        " catch (e) { return 'refused: ' + e; }";
    EXPECT_EQ(eval_js(app, call, "settings").value_or("no answer"),
              R"("refused: Command update_auto_install not allowed by ACL")");
    // The same script still succeeds in the main window, which shows that the label alone made the
    // difference.
    EXPECT_EQ(eval_js(app, call, "main").value_or("no answer"), "true");
  });
}

}  // namespace
}  // namespace tovrel
