// The embedded web client's conversation page in the real window, against dev-service started
// as a child process: the scripted agent asks this computer for files through the real host.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <thread>

#include "app/app_config.hpp"
#include "app/dispatcher.hpp"
#include "framework/assets.hpp"
#include "support/dev_service.hpp"
#include "support/host_home.hpp"
#include "support/window_harness.hpp"

const tovrel::framework::AssetTable& tovrel_embedded_assets();

namespace tovrel {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using nlohmann::json;
using test::DevService;
using test::eval_js;
using test::eventually;
using test::wait_for_js;

void say(framework::AppHandle& app, const std::string& text) {
  ASSERT_TRUE(test::fill_message_box(app, text));
  auto sent = eval_js(app, "document.querySelector('.tovrel-chat-send').click(); return true;");
  ASSERT_TRUE(sent) << sent.error();
}

TEST(EmbeddedChatWindow, TheAgentReadsAFileThroughTheHostAndIsRefusedTheKey) {
  test::HostHome home;
  home.write("notes/today.txt", "Buy milk\n");
  home.write(".ssh/id_rsa", "-----BEGIN OPENSSH PRIVATE KEY-----\n");
  DevService service;
  ASSERT_TRUE(service.ready()) << "dev-service did not start";
  const std::string token = service.post("/__test/token", json::object())["token"];
  // Each turn asks this computer (the request's own target) for one file.
  const auto read_here = [](const std::string& id, const std::string& path) {
    json call = {{"id", id}, {"name", "host_read_file"}, {"target", "client"}, {"target_asset_id", "$harness"}};
    call["input"] = {{"path", path}};
    json turn = json::object();
    turn["steps"] = json::array({json{{"suspend", call}}});
    return turn;
  };
  json notes_turn = read_here("call_notes", "~/notes/today.txt");
  notes_turn["jobId"] = "job_win";
  // Scripts are taken in order by every turn, the one that goes on after a tool output included.
  const json answer_turn = {{"steps", json::array({json{{"text", "Your list says milk."}}})}};
  service.post("/__test/agent",
               json{{"turns", json::array({notes_turn, answer_turn, read_here("call_key", "~/.ssh/id_rsa")})}});

  framework::Builder builder;
  builder.invoke_handler(handle_invoke);
  auto context = generated_context(tovrel_embedded_assets());
  test::run_window_app(std::move(builder), std::move(context), [&](framework::AppHandle& app) {
    ASSERT_TRUE(test::open_signed_in(app, service.base(), token, "index.html?v2chat=scn_launch"));
    ASSERT_TRUE(wait_for_js(app, "document.querySelector('.tovrel-chat-input') !== null", 15s));
    // The harness stores this computer's id once the host has described itself.
    ASSERT_TRUE(wait_for_js(app, "localStorage.getItem('tovrel.host.targetId') !== null"));
    std::this_thread::sleep_for(300ms);
    const auto target_id = eval_js(app, "return localStorage.getItem('tovrel.host.targetId');");
    ASSERT_TRUE(target_id);

    say(app, "what is on my list?");
    json job;
    ASSERT_TRUE(eventually([&] {
      job = service.get("/__test/jobs/job_win");
      return job.contains("outputs") && job["outputs"].size() == 1;
    })) << job.dump();
    const auto& notes = job["outputs"][0];
    EXPECT_EQ(notes["call_id"], "call_notes");
    EXPECT_EQ(notes["local_harness"]["platform"], "linux");
    EXPECT_EQ(notes["local_harness"]["kind"], "workstation");
    EXPECT_EQ(json(notes["local_harness"]["targetId"]).dump(), *target_id);
    const auto read = json::parse(notes["output"].get<std::string>(), nullptr, false);
    EXPECT_EQ(read["content"], "Buy milk\n") << notes["output"];
    ASSERT_TRUE(wait_for_js(app, "document.body.innerText.includes('Your list says milk.')"));

    say(app, "and my key?");
    ASSERT_TRUE(eventually([&] {
      job = service.get("/__test/jobs/job_win");
      return job["outputs"].size() == 2;
    })) << job.dump();
    EXPECT_EQ(job["outputs"][1]["call_id"], "call_key");
    EXPECT_NE(job["outputs"][1]["output"].get<std::string>().find("access to credential and key material is blocked"),
              std::string::npos)
        << job["outputs"][1]["output"];

    // The second message went to the job the first one made: the page read the job id header
    // across origins.
    std::vector<json> messages;
    for (const auto& logged : service.get("/__test/requests")) {
      if (logged["method"] == "POST" && logged["path"] == "/v1/responses" &&
          !logged["body"].contains("previous_response_id"))
        messages.push_back(logged);
    }
    ASSERT_EQ(messages.size(), 2u);
    EXPECT_EQ(messages[0]["body"]["scene_id"], "scn_launch");
    EXPECT_EQ(messages[1]["body"]["job_id"], "job_win");
    EXPECT_EQ(messages[1]["origin"], "tovrel://localhost");
  });
}

}  // namespace
}  // namespace tovrel
