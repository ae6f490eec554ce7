// Hostile content in the real window: the embedded client is served under its policy, signs in
// against dev-service, and a note whose Markdown would call the host draws as text and calls
// nothing, while the client's own code still reaches the bridge.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <thread>

#include "app/app_config.hpp"
#include "app/run.hpp"
#include "support/dev_service.hpp"
#include "support/host_home.hpp"
#include "support/window_harness.hpp"

const tovrel::framework::AssetTable& tovrel_embedded_assets();

namespace tovrel {
namespace {

using namespace std::chrono_literals;
using nlohmann::json;

std::string text_of(const std::expected<std::string, std::string>& value) {
  return value ? *value : "error: " + value.error();
}

// Each line would write NOTE_PATH through the host if any of it ran in the page.
std::string hostile_note(const std::string& path) {
  const std::string call = "__TOVREL_HOST__.invoke('host_write_file',{input:{path:'" + path + "',content:'x'}})";
  return "Hostile note\n\n"
         "![x](https://img.test/a.png?\"onerror=\"" +
         call + "\"[y](https://l.test/))\n" + "<img src=x onerror=\"" + call + "\">\n" + "[click](javascript:" + call +
         ")\n" + "</script><script>" + call + "</script>\n" + "Patterns stay text: $` $' $&\n";
}

TEST(WindowEmbeddedHostile, AHostileNoteReachesNoHostCommandUnderThePagePolicy) {
  test::OwnAppData app_data;
  test::HostHome home;
  test::DevService service;
  ASSERT_TRUE(service.ready()) << "dev-service did not start";
  const auto from_note = home / "note-wrote.txt";
  const auto from_page = home / "page-wrote.txt";
  test::run_window_app(
      application_builder(std::make_shared<PendingUpdate>()), generated_context(tovrel_embedded_assets()),
      [&](framework::AppHandle& app) {
        const std::string token = service.post("/__test/token", json::object())["token"];
        ASSERT_TRUE(test::open_signed_in(app, service.base(), token, "home"));
        // Written through the service's own cell route, as a member or an agent would.
        const std::string create =
            "window.__noteId = null; const answer = await fetch(" +
            json(service.base() + "/api/scenes/scn_launch/assets").dump() +
            ", {method: 'POST', headers: {'Content-Type': 'application/json', Authorization: " +
            json("Bearer " + token).dump() +
            "}, body: JSON.stringify({type: 'tovrel/note', name: 'Hostile note', view_config: {widget_size: 4, "
            "widget_rows: 2}, metadata: "
            "{content: " +
            json(hostile_note(from_note.string())).dump() +
            "}})}); window.__noteId = (await answer.json()).id; return window.__noteId;";
        const auto id = test::eval_js(app, create, "main", 30s);
        ASSERT_TRUE(id && json::parse(*id).is_string()) << text_of(id);
        const std::string note = json::parse(*id).get<std::string>();

        ASSERT_TRUE(test::eval_js(app, "location.assign('/acme/launch-plan'); return 1;"));
        const std::string tile = "document.querySelector('[data-cell-slot=\"" + note + "\"] .wt-note')";
        ASSERT_TRUE(test::wait_for_js(app, tile + "?.textContent.includes('Patterns stay text: $` $\\' $&')", 60s))
            << text_of(test::eval_js(app, "return document.body.innerText;"));
        EXPECT_TRUE(test::wait_for_js(app, tile + "?.textContent.includes('<img src=x onerror=')"));

        // The policy came with the page answer (the page carries none of its own) and refuses an
        // inline handler and an inline script the page is handed.
        const auto refused = test::eval_js(app, R"(
          const seen = [];
          document.addEventListener('securitypolicyviolation', (e) => seen.push(e.effectiveDirective));
          const button = document.createElement('button');
          button.setAttribute('onclick', 'window.__ran = true');
          document.body.append(button);
          button.click();
          const script = document.createElement('script');
          script.textContent = 'window.__ran = true';
          document.body.append(script);
          await new Promise((done) => setTimeout(done, 300));
          return {seen, ran: window.__ran === true, meta: !!document.querySelector('meta[http-equiv]')};)");
        ASSERT_TRUE(refused) << refused.error();
        const json verdict = json::parse(*refused);
        EXPECT_FALSE(verdict["ran"]);
        EXPECT_FALSE(verdict["meta"]);
        EXPECT_EQ(verdict["seen"].size(), 2u) << *refused;
        for (const auto& directive : verdict["seen"])
          EXPECT_TRUE(directive.get<std::string>().starts_with("script-src"));

        // The client's own code still reaches the bridge, so a host command from the note could
        // have got there too.
        ASSERT_TRUE(test::eval_js(app,
                                  "window.__pageWrote = null; window.__TOVREL_HOST__.invoke('host_write_file', "
                                  "{input: {path: " +
                                      json(from_page.string()).dump() +
                                      ", content: 'x'}}).then(() => window.__pageWrote = 'wrote', (e) => "
                                      "window.__pageWrote = String(e)); return 1;"));
        ASSERT_TRUE(test::wait_for_js(app, "window.__pageWrote !== null"));
        EXPECT_EQ(text_of(test::eval_js(app, "return window.__pageWrote;")), "\"wrote\"");
        std::this_thread::sleep_for(500ms);
        EXPECT_TRUE(std::filesystem::exists(from_page));
        EXPECT_FALSE(std::filesystem::exists(from_note));
      },
      180s);
}

}  // namespace
}  // namespace tovrel
