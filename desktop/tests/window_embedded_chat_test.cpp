// The embedded web client's conversation page in the real window, against dev-service started
// as a child process: the scripted agent asks this computer for files through the real host.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <nlohmann/json.hpp>
#include <thread>

#include "framework/assets.hpp"
#include "lib/app_config.hpp"
#include "lib/dispatcher.hpp"
#include "support/host_home.hpp"
#include "support/loopback_http.hpp"
#include "support/window_harness.hpp"

const tovrel::framework::AssetTable& tovrel_embedded_assets();

namespace tovrel {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using nlohmann::json;
using test::eval_js;
using test::wait_for_js;

uint16_t free_port() {
  test::TakenPort probe;
  return probe.port();
}

// One request on a new connection; none while nothing listens yet.
std::optional<test::HttpMessage> service_call(uint16_t port, const std::string& method, const std::string& path,
                                              const std::string& body = "") {
  try {
    return test::http_exchange(port, method + " " + path +
                                         " HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n"
                                         "Content-Type: application/json\r\nContent-Length: " +
                                         std::to_string(body.size()) + "\r\n\r\n" + body);
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

// dev-service in test mode, in its own process group so stopping it takes every process it made.
class DevService {
 public:
  DevService() : port_(free_port()) {
    const auto root = fs::canonical(fs::path(TOVREL_DIST_DIR).parent_path());
    const auto dist = fs::canonical(TOVREL_DIST_DIR);
    const auto port = std::to_string(port_);
    pid_ = fork();
    if (pid_ == 0) {
      setpgid(0, 0);
      if (chdir(root.c_str()) != 0) _exit(126);
      setenv("PORT", port.c_str(), 1);
      // Its start line is noise in the test's output.
      if (const int null = open("/dev/null", O_WRONLY); null >= 0) dup2(null, STDOUT_FILENO);
      execlp("node", "node", "--import", "tsx", "dev-service/main.ts", "--test", "--dist", dist.c_str(), nullptr);
      _exit(127);
    }
    setpgid(pid_, pid_);
    for (auto until = std::chrono::steady_clock::now() + 30s; std::chrono::steady_clock::now() < until;
         std::this_thread::sleep_for(100ms)) {
      if (auto answer = service_call(port_, "GET", "/health"); answer && answer->status == 200) {
        ready_ = true;
        break;
      }
    }
  }
  ~DevService() {
    if (pid_ <= 0) return;
    kill(-pid_, SIGTERM);
    waitpid(pid_, nullptr, 0);
  }

  bool ready() const { return ready_; }
  std::string base() const { return "http://127.0.0.1:" + std::to_string(port_); }

  json get(const std::string& path) const {
    auto answer = service_call(port_, "GET", path);
    return answer ? json::parse(answer->body, nullptr, false) : json();
  }
  json post(const std::string& path, const json& body) const {
    auto answer = service_call(port_, "POST", path, body.dump());
    return answer ? json::parse(answer->body, nullptr, false) : json();
  }

 private:
  uint16_t port_;
  pid_t pid_ = -1;
  bool ready_ = false;
};

// Polls `check` every 100 ms for up to `limit`.
bool eventually(const std::function<bool()>& check, std::chrono::milliseconds limit = 20s) {
  for (auto until = std::chrono::steady_clock::now() + limit; std::chrono::steady_clock::now() < until;
       std::this_thread::sleep_for(100ms)) {
    if (check()) return true;
  }
  return check();
}

void say(framework::AppHandle& app, const std::string& text) {
  auto sent = eval_js(app,
                      "const box = document.querySelector('.tovrel-chat-input');"
                      "Object.getOwnPropertyDescriptor(HTMLTextAreaElement.prototype, 'value').set.call(box, " +
                          json(text).dump() +
                          ");"
                          "box.dispatchEvent(new Event('input', {bubbles: true}));"
                          "await new Promise((r) => setTimeout(r, 50));"
                          "document.querySelector('.tovrel-chat-send').click();"
                          "return true;");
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
  service.post("/__test/agent", json{{"turns", json::array({notes_turn, read_here("call_key", "~/.ssh/id_rsa")})}});

  framework::Builder builder;
  builder.invoke_handler(handle_invoke);
  auto context = generated_context(tovrel_embedded_assets());
  test::run_window_app(std::move(builder), std::move(context), [&](framework::AppHandle& app) {
    ASSERT_TRUE(test::wait_for_page(app));
    auto seeded =
        eval_js(app, "localStorage.setItem('tovrel.server', " + json(service.base()).dump() +
                         "); localStorage.setItem('tovrel.token', " + json(token).dump() +
                         "); location.href = 'tovrel://localhost/index.html?v2chat=scn_launch'; return true;");
    ASSERT_TRUE(seeded) << seeded.error();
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
    ASSERT_TRUE(wait_for_js(app, "document.body.innerText.includes('Got the result of host_read_file.')"));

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
