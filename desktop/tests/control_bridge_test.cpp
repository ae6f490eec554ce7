/*
 * Runs the control bridge on a loopback port and talks to it over real sockets. Tests of the
 * fixture call start() first, which serves on a free port and learns its number from the log, and
 * then send hand-written HTTP requests. They cover the token check, input decoding, body limits,
 * connection reuse, the blocking pool, timeouts and the connection cap. The later tests start
 * their own server, or call the limit, configuration and content type functions directly.
 */
#include <arpa/inet.h>
#include <fmt/format.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <condition_variable>
#include <future>
#include <mutex>
#include <regex>
#include <thread>

#include "control/bridge/bridge_config.hpp"
#include "control/bridge/handlers.hpp"
#include "control/bridge/serve_bridge.hpp"
#include "platform/limits.hpp"
#include "support/log_lines.hpp"
#include "support/loopback_http.hpp"
#include "support/temp_dir.hpp"

namespace tovrel::control {
namespace {

using test::http_exchange;
using test::HttpMessage;
using test::LoopbackClient;

constexpr const char* kToken = "s3cret-token";

using test::LogLines;

// The tests bind port 0, which lets the system choose a free port, so the log line is where they
// learn the real number. Waiting for that line also means that the server is already listening on
// return. 0 means that no line had the expected form.
uint16_t listening_port(LogLines& log) {
  EXPECT_TRUE(log.wait_for("[control bridge] listening on http://127.0.0.1:"));
  for (const auto& line : log.lines()) {
    std::smatch match;
    if (std::regex_match(line, match, std::regex(R"(\[control bridge\] listening on http://127\.0\.0\.1:(\d+))"))) {
      return static_cast<uint16_t>(std::stoi(match[1]));
    }
  }
  return 0;
}

// `headers` must be whole lines, each ending in CRLF, or be empty. "Connection: close" makes the
// server end the connection after its answer.
std::string post(const std::string& path, const std::string& headers, const std::string& body) {
  return "POST " + path + " HTTP/1.1\r\nHost: x\r\nConnection: close\r\n" + headers +
         "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
}

// `extra` follows the token line and must likewise consist of whole lines ending in CRLF.
std::string authorized(const std::string& extra = "") {
  return std::string("Authorization: Bearer ") + kToken + "\r\n" + extra;
}

class BridgeTest : public ::testing::Test {
 protected:
  void start(BridgeOptions options = {}) {
    // Replaces whatever sink the caller gave, since listening_port() below reads the port from
    // this log.
    options.log = log.sink();
    serve_bridge(runtime, BridgeConfig{0, kToken, dir / "data/dev.tovrel.desktop/control.connection.json"},
                 std::move(options));
    port = listening_port(log);
    ASSERT_NE(port, 0);
  }

  // `head` marks a HEAD request, whose answer states a Content-Length but carries no body to wait
  // for. A failed exchange is recorded as a failure and gives an empty message, so the caller's
  // checks can still run.
  HttpMessage exchange(const std::string& request, bool head = false) {
    auto response = http_exchange(port, request, head);
    EXPECT_TRUE(response.has_value());
    return response.value_or(HttpMessage{});
  }

  test::TempDir dir;
  framework::Runtime runtime{2, 4};
  LogLines log;
  uint16_t port = 0;
};

TEST_F(BridgeTest, HealthAndConnectionFile) {
  start();
  // No token is sent: /health answers without one, and the query string plays no part in choosing
  // the route.
  const auto health = exchange("GET /health?probe=1 HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n");
  EXPECT_EQ(health.status, 200);
  EXPECT_EQ(health.header("content-type"), "application/json");
  // The body is compared as text, so key order and the lack of blanks matter. Doubled braces are
  // how fmt writes a single one.
  EXPECT_EQ(health.body, fmt::format(R"({{"ok":true,"pid":{},"service":"tovrel-control","version":"{}"}})", getpid(),
                                     TOVREL_VERSION));

  // HEAD must state the length of the body that GET would send, while sending none itself.
  const auto head = exchange("HEAD /health HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n", true);
  EXPECT_EQ(head.status, 200);
  EXPECT_EQ(head.header("content-length"), std::to_string(health.body.size()));
  EXPECT_EQ(head.header("content-type"), "application/json");

  EXPECT_EQ(exchange(post("/health", "", "")).status, 405);
  // "/health/" is not the open route, so it falls under the token check and gives 401. With the
  // token, "/Health" gets past that check and gives 404, because paths compare with case.
  EXPECT_EQ(exchange("GET /health/ HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n").status, 401);
  EXPECT_EQ(exchange("GET /Health HTTP/1.1\r\nHost: x\r\nConnection: close\r\n" + authorized() + "\r\n").status, 404);

  // The file can be read without waiting: the bridge writes it before it logs the listening line,
  // as the order of the log lines below shows.
  const auto path = dir / "data/dev.tovrel.desktop/control.connection.json";
  EXPECT_EQ(test::read_file(path), fmt::format("{{\n  \"url\": \"http://127.0.0.1:{0}\",\n  \"token\": \"{1}\",\n"
                                               "  \"pid\": {2},\n  \"bound_addr\": \"127.0.0.1:{0}\"\n}}",
                                               port, kToken, getpid()));
  struct stat info;
  ASSERT_EQ(stat(path.c_str(), &info), 0);
  // The file holds the token, so only its owner may read it. The test creates neither the file nor
  // its folder, so both modes are set by the bridge. The mask removes the file type bits from
  // st_mode.
  EXPECT_EQ(info.st_mode & 0777, 0600);
  ASSERT_EQ(stat(path.parent_path().c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0700);

  const auto lines = log.lines();
  // Exactly two lines also means that none of the requests above, refused ones included, wrote to
  // the log.
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0], "[control bridge] wrote " + path.string());
  EXPECT_EQ(lines[1], fmt::format("[control bridge] listening on http://127.0.0.1:{}", port));
}

TEST_F(BridgeTest, BearerCheckComesFirst) {
  start();
  struct Case {
    const char* name;
    std::string headers;
  };
  const std::string token = kToken;
  // The scheme compares with case, exactly one blank follows it, and the token must match in full.
  // Where the header comes twice, only the first counts, so a right second one does not help.
  const std::vector<Case> refused = {
      {"none", ""},
      {"lower-case scheme", "Authorization: bearer " + token + "\r\n"},
      {"two blanks", "Authorization: Bearer  " + token + "\r\n"},
      {"one character more", "Authorization: Bearer " + token + "x\r\n"},
      {"one character less", "Authorization: Bearer " + token.substr(1) + "\r\n"},
      {"non-ASCII byte", "Authorization: Bearer " + token.substr(0, 5) + "\xe9" + token.substr(6) + "\r\n"},
      {"only the second header is right", "Authorization: Basic x\r\nAuthorization: Bearer " + token + "\r\n"},
  };
  for (const auto& c : refused) {
    SCOPED_TRACE(c.name);
    // A real route and an unknown path must give the same bare 401, so that a caller without the
    // token cannot learn which paths exist.
    for (const char* path : {"/v1/control/list_apps", "/nowhere"}) {
      const auto response = exchange(post(path, c.headers, "{}"));
      EXPECT_EQ(response.status, 401);
      EXPECT_EQ(response.body, "");
      EXPECT_FALSE(response.header("content-type"));
      EXPECT_FALSE(response.header("www-authenticate"));
    }
  }
  // Header names compare without case.
  const auto listed = exchange(post("/v1/control/list_apps", "AUTHORIZATION: Bearer " + token + "\r\n", "anything"));
  // This 400 comes from the operation and not from the token check, so the header was accepted.
  // The body "anything" has no content type and does no harm, because list_apps takes no input.
  EXPECT_EQ(listed.status, 400);
  EXPECT_EQ(listed.header("content-type"), "text/plain; charset=utf-8");
  EXPECT_EQ(listed.body, "control: list_apps not implemented on this platform");

  // Only with the right token do the answers tell an unknown path (404) from a known path with the
  // wrong method (405).
  EXPECT_EQ(exchange(post("/nowhere", authorized(), "")).status, 404);
  const auto wrong_method =
      exchange("GET /v1/control/list_apps HTTP/1.1\r\nHost: x\r\nConnection: close\r\n" + authorized() + "\r\n");
  EXPECT_EQ(wrong_method.status, 405);
  EXPECT_EQ(wrong_method.body, "");
}

// The rows follow the order of the checks: content type (415), then JSON syntax (400), then the
// shape of the input (422), then the operation itself. The default operations also answer 400, so
// the text has to be compared to tell a parse error from an operation that ran.
TEST_F(BridgeTest, ControlRoutesDecodeTheirInput) {
  start();
  struct Case {
    const char* name;
    std::string path;
    std::string content_type;  // empty: no header
    std::string body;
    int status;
    std::string text;
  };
  // Columns count bytes from 1. In {"app":"a","max_depth":-1} the "1" of the bad value is byte 25,
  // and the body that breaks off is 11 bytes long, so its error points to column 11.
  const std::vector<Case> cases = {
      {"no content type", "/v1/control/press_key", "", R"({"app":"a","key":"k"})", 415,
       "Expected request with `Content-Type: application/json`"},
      {"text/plain", "/v1/control/press_key", "text/plain", R"({"app":"a","key":"k"})", 415,
       "Expected request with `Content-Type: application/json`"},
      {"missing key", "/v1/control/press_key", "application/json; charset=utf-8", "{}", 422,
       "Failed to deserialize the JSON body into the target type: missing field `key` at line 1 column 1"},
      {"wrong type at a key", "/v1/control/get_app_state", "application/json", R"({"app":"a","max_depth":-1})", 422,
       "Failed to deserialize the JSON body into the target type: max_depth: invalid value: integer `-1`, "
       "expected u32 at line 1 column 25"},
      {"breaks off", "/v1/control/press_key", "application/json", R"({"app":"a",)", 400,
       "Failed to parse the request body as JSON: EOF while parsing an object at line 1 column 11"},
      {"valid", "/v1/control/press_key", "Application/JSON", R"({"app":"a","key":"k"})", 400,
       "control: press_key not implemented on this platform"},
      {"+json suffix", "/v1/control/type_text", "application/ld+json", R"({"app":"a","text":"t"})", 400,
       "control: type_text not implemented on this platform"},
      {"get_app_state", "/v1/control/get_app_state", "application/json", R"({"app":"a"})", 400,
       "control: get_app_state not implemented on this platform"},
      {"get_app_state without app", "/v1/control/get_app_state", "application/json", R"({})", 422,
       "Failed to deserialize the JSON body into the target type: missing field `app` at line 1 column 1"},
      {"perform_action", "/v1/control/perform_action", "application/json",
       R"({"app":"a","element_id":"e","action":"x","confirm":true})", 400,
       "control: perform_action not implemented on this platform"},
      {"set_value", "/v1/control/set_value", "application/json", R"({"app":"a","element_id":"e","value":"v"})", 400,
       "control: set_value not implemented on this platform"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The row without a content type leaves the header out entirely instead of sending it with no
    // value.
    const std::string content_type = c.content_type.empty() ? "" : "Content-Type: " + c.content_type + "\r\n";
    const auto response = exchange(post(c.path, authorized(content_type), c.body));
    EXPECT_EQ(response.status, c.status);
    EXPECT_EQ(response.header("content-type"), "text/plain; charset=utf-8");
    EXPECT_EQ(response.body, c.text);
  }
}

TEST_F(BridgeTest, BodyLimit) {
  start();
  const std::string headers = authorized("Content-Type: application/json\r\n");
  // A valid object padded with white space to exactly `size` bytes.
  const auto body_of = [](size_t size) {
    // The object takes 21 bytes, so `size` must be at least that or resize() would cut it.
    // Trailing blanks are valid JSON, which lets a body of any greater size still parse.
    std::string body = R"({"app":"a","key":"k"})";
    body.resize(size, ' ');
    return body;
  };
  // A chunked request declares no total length, so the server has to count the bytes as they
  // arrive. Each piece carries its size in hex, "10000" for a full 65536 bytes, and a chunk of
  // size zero ends the body.
  const auto chunked = [&](const std::string& body) {
    std::string request = "POST /v1/control/press_key HTTP/1.1\r\nHost: x\r\nConnection: close\r\n" + headers +
                          "Transfer-Encoding: chunked\r\n\r\n";
    for (size_t at = 0; at < body.size(); at += 65536) {
      const auto piece = body.substr(at, 65536);
      request += fmt::format("{:x}\r\n{}\r\n", piece.size(), piece);
    }
    return request + "0\r\n\r\n";
  };
  const std::string too_large = "Failed to buffer the request body: length limit exceeded";

  // A body of exactly the limit is accepted: the answer comes from the operation, so the whole
  // body was read and parsed. One byte more, below, gives 413.
  EXPECT_EQ(exchange(post("/v1/control/press_key", headers, body_of(kControlBodyLimit))).body,
            "control: press_key not implemented on this platform");
  EXPECT_EQ(exchange(chunked(body_of(kControlBodyLimit))).body, "control: press_key not implemented on this platform");

  const auto chunked_refused = exchange(chunked(body_of(kControlBodyLimit + 1)));
  EXPECT_EQ(chunked_refused.status, 413);
  EXPECT_EQ(chunked_refused.body, too_large);

  // A declared length over the limit is refused before any of the body is sent.
  LoopbackClient client(port);
  client.send("POST /v1/control/press_key HTTP/1.1\r\nHost: x\r\n" + headers +
              "Content-Length: " + std::to_string(kControlBodyLimit + 1) + "\r\n\r\n");
  const auto declared = client.read_response();
  ASSERT_TRUE(declared);
  EXPECT_EQ(declared->status, 413);
  EXPECT_EQ(declared->body, too_large);
  // The connection has to end here: a body arriving after the refusal would otherwise be read as
  // the next request.
  EXPECT_EQ(declared->header("connection"), "close");
}

TEST_F(BridgeTest, KeepAliveAndContinue) {
  start();
  LoopbackClient client(port);
  // Without "Connection: close" an HTTP/1.1 connection stays open for further requests.
  const std::string health = "GET /health HTTP/1.1\r\nHost: x\r\n\r\n";
  // The length is written by hand and must match the body's 21 bytes. A larger number would leave
  // the server waiting, and a smaller one would push the rest into the next request.
  const std::string press = "POST /v1/control/press_key HTTP/1.1\r\nHost: x\r\n" +
                            authorized("Content-Type: application/json\r\n") + "Content-Length: 21\r\n\r\n" +
                            R"({"app":"a","key":"k"})";
  // Two requests in one write, then a third after both answers: one connection serves them all.
  ASSERT_TRUE(client.send(health + press));
  // Answers come in the order of the requests, so the first is for /health and the second for
  // press_key.
  EXPECT_EQ(client.read_response()->status, 200);
  EXPECT_EQ(client.read_response()->body, "control: press_key not implemented on this platform");
  ASSERT_TRUE(client.send(health));
  EXPECT_EQ(client.read_response()->status, 200);

  // Only the header goes out, and the client holds back its 22-byte body until the server asks for
  // it. A server that ignored the Expect header would leave both sides waiting.
  ASSERT_TRUE(client.send("POST /v1/control/type_text HTTP/1.1\r\nHost: x\r\n" +
                          authorized("Content-Type: application/json\r\n") +
                          "Expect: 100-continue\r\nContent-Length: 22\r\n\r\n"));
  const auto interim = client.read_response();
  ASSERT_TRUE(interim);
  // 100 is an interim answer: the same request still gets its final one after the body.
  EXPECT_EQ(interim->status, 100);
  ASSERT_TRUE(client.send(R"({"app":"a","text":"t"})"));
  EXPECT_EQ(client.read_response()->body, "control: type_text not implemented on this platform");
}

TEST_F(BridgeTest, ParallelAndAbortedRequests) {
  start();
  {
    // Half a header, and a header whose body never comes: both dropped by the client.
    LoopbackClient partial_header(port);
    partial_header.send("POST /v1/control/press_key HTTP/1.1\r\nHost");
    LoopbackClient partial_body(port);
    partial_body.send(post("/v1/control/press_key", authorized("Content-Type: application/json\r\n"),
                           "{\"app\":"
                           "\"a\",\"key\":\"k\"}")
                          .substr(0, 150));
  }
  // After the dropped connections, 50 requests at once must all get their answer. Odd numbers ask
  // /health and expect 200; even ones call list_apps and expect the 400 of the default operations.
  std::vector<std::future<int>> answers;
  for (int i = 0; i < 50; ++i) {
    answers.push_back(std::async(std::launch::async, [this, i] {
      const auto request = i % 2 ? std::string("GET /health HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n")
                                 : post("/v1/control/list_apps", authorized(), "");
      const auto response = http_exchange(port, request);
      // 0 matches neither expected status, so a lost connection shows up as a failure of its own
      // request in the loop below.
      return response ? response->status : 0;
    }));
  }
  for (int i = 0; i < 50; ++i) EXPECT_EQ(answers[i].get(), i % 2 ? 200 : 400) << i;
}

// Operations that block until released, succeed, or throw.
class ScriptedOperations final : public ControlOperations {
 public:
  std::promise<void> release;
  // Shared, so that several calls can wait on the one promise. It must be declared after
  // `release`, from which it is initialised.
  std::shared_future<void> released = release.get_future().share();
  // Counts the list_apps calls that have begun; it does not go down when they finish.
  std::atomic<int> running{0};

  Outcome<std::vector<AppInfo>> list_apps() override {
    ++running;
    released.wait();
    return std::vector<AppInfo>{{"Files", "org.files", 42, true, false}};
  }
  // Throws instead of returning an error, to check that an exception becomes an answer and does
  // not end the server.
  Outcome<Observation> get_app_state(GetAppStateInput) override { throw std::runtime_error("lost the display"); }
  Outcome<ActionResult> perform_action(PerformActionInput input) override {
    // The detail appears only when `confirm` is true, so the answer shows that the flag made it
    // from the JSON into the input.
    return ActionResult{ActionOk{input.confirm ? std::optional<std::string>("done") : std::nullopt}};
  }
  Outcome<ActionResult> set_value(SetValueInput) override { return ActionResult{ActionFailed{"read-only"}}; }
  Outcome<ActionResult> type_text(TypeTextInput) override { return std::unexpected("unused"); }
  Outcome<ActionResult> press_key(PressKeyInput) override { return std::unexpected("unused"); }
};

TEST_F(BridgeTest, OperationsRunOnTheBlockingPool) {
  auto operations = std::make_shared<ScriptedOperations>();
  start({.operations = operations});
  const std::string json = "Content-Type: application/json\r\n";

  // Two slow operations wait on the pool while the server keeps answering.
  auto first = std::async(std::launch::async,
                          [&] { return http_exchange(port, post("/v1/control/list_apps", authorized(), "")); });
  auto second = std::async(std::launch::async,
                           [&] { return http_exchange(port, post("/v1/control/list_apps", authorized(), "")); });
  // Waits at most 2 seconds (200 times 10 ms) for both calls to be inside list_apps, so that the
  // health request below really meets two blocked operations.
  for (int i = 0; i < 200 && operations->running < 2; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  EXPECT_EQ(operations->running, 2);
  EXPECT_EQ(exchange("GET /health HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n").status, 200);
  // One set_value() wakes both waiting calls, because they share the future.
  operations->release.set_value();
  const auto listed = first.get();
  ASSERT_TRUE(listed);
  EXPECT_EQ(listed->status, 200);
  EXPECT_EQ(listed->header("content-type"), "application/json");
  EXPECT_EQ(listed->body, R"([{"name":"Files","bundle_id":"org.files","pid":42,"running":true,"frontmost":false}])");
  EXPECT_EQ(second.get()->status, 200);

  const auto done = exchange(post("/v1/control/perform_action", authorized(json),
                                  R"({"app":"a","element_id":"e","action":"x","confirm":true})"));
  EXPECT_EQ(done.status, 200);
  EXPECT_EQ(done.body, R"({"status":"ok","detail":"done"})");
  // An action that failed is still HTTP 200: the operation ran, and its outcome stands in the
  // body. An empty value is valid input for set_value.
  EXPECT_EQ(
      exchange(post("/v1/control/set_value", authorized(json), R"({"app":"a","element_id":"e","value":""})")).body,
      R"({"status":"failed","message":"read-only"})");
  const auto crashed = exchange(post("/v1/control/get_app_state", authorized(json), R"({"app":"a"})"));
  // The exception's own text ends up in the answer, behind a fixed beginning.
  EXPECT_EQ(crashed.status, 500);
  EXPECT_EQ(crashed.header("content-type"), "text/plain; charset=utf-8");
  EXPECT_EQ(crashed.body, "control operation failed: lost the display");
}

// Shortens both timeouts to 200 ms to keep the test quick. The first client sends nothing at all;
// the second begins a request and never finishes its header. Both must be closed by the server.
TEST_F(BridgeTest, IdleConnectionsAreClosed) {
  BridgeOptions options;
  options.timeouts.idle = std::chrono::milliseconds(200);
  options.timeouts.header = std::chrono::milliseconds(200);
  start(std::move(options));
  LoopbackClient idle(port);
  EXPECT_TRUE(idle.closed_by_peer());
  LoopbackClient slow(port);
  slow.send("GET /health HTTP/1.1\r\n");
  EXPECT_TRUE(slow.closed_by_peer());
}

TEST_F(BridgeTest, ConnectionsBeyondTheCapTakeTheLongestWaitingPlace) {
  start();
  // The oldest connection is in the middle of a request: it keeps its place.
  LoopbackClient busy(port);
  busy.send("GET /health HTTP/1.1\r\n");
  // Gives the server time to read the first line, so that this connection counts as busy before
  // the others fill the remaining places.
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  std::vector<std::unique_ptr<LoopbackClient>> waiting;
  // Starts at 1 because `busy` already holds one place, so together they reach kMaxConnections
  // exactly.
  for (size_t i = 1; i < kMaxConnections; ++i) waiting.push_back(std::make_unique<LoopbackClient>(port));

  // Every place is taken: a new connection takes the place of the one that has waited longest.
  const auto health = exchange("GET /health HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n");
  EXPECT_EQ(health.status, 200);
  EXPECT_TRUE(waiting.front()->closed_by_peer());
  // Finishing the request shows that the busy connection kept its place although it is older than
  // the one that was closed.
  busy.send("Host: x\r\n\r\n");
  const auto answered = busy.read_response();
  ASSERT_TRUE(answered);
  EXPECT_EQ(answered->status, 200);
}

TEST_F(BridgeTest, WhenEveryConnectionIsBusyTheNewestIsRefused) {
  start();
  std::vector<std::unique_ptr<LoopbackClient>> busy;
  for (size_t i = 0; i < kMaxConnections; ++i) {
    busy.push_back(std::make_unique<LoopbackClient>(port));
    busy.back()->send("GET /health HTTP/1.1\r\n");
  }
  // Every connection counts as busy once the interface has read the start of its request; a
  // sanitizer build on a loaded machine takes a while to read all of them.
  std::this_thread::sleep_for(std::chrono::milliseconds(1500));
  // With no waiting connection to give up its place, the new one is closed, and the connections
  // already in the middle of a request stay.
  LoopbackClient refused(port);
  EXPECT_TRUE(refused.closed_by_peer(std::chrono::seconds(1)));
  // One of the earlier connections can still finish its request, so the refusal did not disturb
  // it.
  busy.front()->send("Host: x\r\n\r\n");
  const auto answered = busy.front()->read_response();
  ASSERT_TRUE(answered);
  EXPECT_EQ(answered->status, 200);
}

TEST(BridgeLimits, OpenFileLimitRisesToTheHardLimit) {
  rlimit limit;
  ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &limit), 0);
  // The test lowers the soft limit to 256 and expects it to rise again. With a hard limit of 256
  // or less there would be no rise to see.
  if (limit.rlim_max <= 256) GTEST_SKIP() << "hard limit too low to lower the soft one";
  // Only the soft limit changes. A lowered hard limit could not be raised again without privileges
  // and would bind the rest of the test process.
  limit.rlim_cur = 256;
  ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &limit), 0);
  platform::raise_open_file_limit();
  rlimit raised;
  ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &raised), 0);
  EXPECT_EQ(raised.rlim_cur, limit.rlim_max);
}

TEST(BridgeLimits, IdleConnectionsCannotStarveTheProcess) {
  // The server in a child process held to 1,024 descriptors, a desktop session's usual limit,
  // and 2,000 connections that never send a byte: /health still answers at once.
  rlimit mine;
  ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &mine), 0);
  // The 2,000 client sockets live in this process, so its own limit must cover them with some room
  // for the other descriptors in use.
  if (mine.rlim_max < 2200) GTEST_SKIP() << "the test itself needs more than 2,000 descriptors";
  mine.rlim_cur = mine.rlim_max;
  ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &mine), 0);

  // Carries the port number from the child, which learns it only once its server listens.
  int ready[2];
  ASSERT_EQ(pipe(ready), 0);
  // A separate process lets the server have a low limit while the test keeps a high one. The
  // runtime is created after the fork, in the child, because threads do not carry over into it.
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // The hard limit is lowered too, so that the server cannot raise its soft limit back above
    // 1,024.
    const rlimit held{1024, 1024};
    setrlimit(RLIMIT_NOFILE, &held);
    framework::Runtime runtime{2, 4};
    LogLines log;
    serve_bridge(runtime, BridgeConfig{0, kToken, std::nullopt}, BridgeOptions{.log = log.sink()});
    const uint16_t bound = listening_port(log);
    (void)!write(ready[1], &bound, sizeof bound);
    // Keeps the child and its server threads alive until the parent kills it. The child must not
    // return from here, or it would go on to run the remaining tests itself.
    pause();
    _exit(0);
  }
  // The parent has to close its copy of the write end. Otherwise read() would wait forever if the
  // child died without writing, instead of reporting the end of the pipe.
  close(ready[1]);
  uint16_t server_port = 0;
  const bool started = read(ready[0], &server_port, sizeof server_port) == sizeof server_port;
  close(ready[0]);
  // SIGKILL ends the child out of pause(), and waitpid() collects it so that no zombie remains.
  const auto stop_child = [&] {
    kill(child, SIGKILL);
    waitpid(child, nullptr, 0);
  };
  if (!started || server_port == 0) {
    // Comes before FAIL(), which returns from the test at once and would leave the child running.
    stop_child();
    FAIL() << "the server did not start";
  }

  std::vector<int> idle;
  // These sockets stay open and silent while /health is asked, almost twice as many as the child
  // may have descriptors.
  for (int i = 0; i < 2000; ++i) {
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{.sin_family = AF_INET, .sin_port = htons(server_port), .sin_addr = {htonl(INADDR_LOOPBACK)}};
    if (fd >= 0 && connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0) idle.push_back(fd);
  }
  const auto before = std::chrono::steady_clock::now();
  const auto health = http_exchange(server_port, "GET /health HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n");
  const auto took = std::chrono::steady_clock::now() - before;
  // The sockets and the child are cleaned up before the checks, since a failing ASSERT returns
  // early.
  for (const int fd : idle) close(fd);
  stop_child();

  EXPECT_EQ(idle.size(), 2000u);
  ASSERT_TRUE(health) << "no answer";
  EXPECT_EQ(health->status, 200);
  EXPECT_LT(took, std::chrono::seconds(1));
}

// The port is already held by `taken`, so binding fails. The file must keep its old text: it is
// written only once the port is bound, so a failed start does not overwrite the details of a
// bridge that is running.
TEST(BridgeStart, TakenPortEndsTheTaskAndLeavesTheOldFile) {
  test::TempDir dir;
  const auto path = dir.write("control.connection.json", "old");
  test::TakenPort taken;
  framework::Runtime runtime{1, 1};
  LogLines log;
  serve_bridge(runtime, BridgeConfig{taken.port(), kToken, path}, {.log = log.sink()});
  ASSERT_TRUE(log.wait_for("[control bridge] fatal: "));
  runtime.stop();  // nothing can log after this
  EXPECT_EQ(log.lines(), std::vector<std::string>{"[control bridge] fatal: Address already in use (os error 98)"});
  EXPECT_EQ(test::read_file(path), "old");
}

// "file" is a plain file used here as a folder, so the connection file cannot be created. That is
// logged but not fatal: the bridge goes on to listen and answers requests.
TEST(BridgeStart, UnwritableConnectionFileStillServes) {
  test::TempDir dir;
  dir.write("file", "x");
  framework::Runtime runtime{1, 1};
  LogLines log;
  serve_bridge(runtime, BridgeConfig{0, kToken, dir / "file/control.connection.json"}, {.log = log.sink()});
  const auto port = listening_port(log);
  EXPECT_EQ(log.lines().front(), "[control bridge] could not write connection file: Not a directory (os error 20)");
  EXPECT_EQ(http_exchange(port, "GET /health HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n")->status, 200);
}

TEST(BridgeConfigTest, PortAndToken) {
  // A port is decimal digits with at most one leading plus, no blanks, and a value from 0 to
  // 65535. Bad text gives an empty optional and not 0, because 0 is itself a valid port.
  const struct {
    const char* text;
    std::optional<uint16_t> port;
  } ports[] = {{"8080", 8080}, {"+8080", 8080}, {"0", 0},  {"65535", 65535}, {" 8080", {}}, {"8080 ", {}},
               {"-1", {}},     {"65536", {}},   {"+", {}}, {"", {}},         {"0x10", {}},  {"++1", {}}};
  for (const auto& c : ports) EXPECT_EQ(parse_port(c.text), c.port) << c.text;

  // One log serves all three blocks, so the comparison at the end also shows that the second block
  // wrote nothing.
  LogLines log;
  {
    test::ScopedEnv port("TOVREL_CONTROL_PORT", "-1");
    test::ScopedEnv token("TOVREL_CONTROL_TOKEN", nullptr);
    const auto first = load_bridge_config(std::nullopt, log.sink());
    const auto second = load_bridge_config(std::nullopt, log.sink());
    // A port that cannot be read falls back to the default without a log line.
    EXPECT_EQ(first.port, kDefaultControlPort);
    EXPECT_TRUE(std::regex_match(first.token, std::regex("[0-9a-f]{64}")));
    // With no token set, each load makes a new random one of 64 hex digits, that is 32 bytes.
    EXPECT_NE(first.token, second.token);
    EXPECT_TRUE(log.lines().empty());
  }
  {
    test::ScopedEnv port("TOVREL_CONTROL_PORT", "+9000");
    test::ScopedEnv token("TOVREL_CONTROL_TOKEN", " exact token ");
    const auto config = load_bridge_config(std::filesystem::path("/tmp/x.json"), log.sink());
    EXPECT_EQ(config.port, 9000);
    // A token from the environment is taken exactly as it stands, blanks at both ends included.
    EXPECT_EQ(config.token, " exact token ");
  }
  {
    // An empty token would open the interface to every local program.
    test::ScopedEnv token("TOVREL_CONTROL_TOKEN", "");
    const auto config = load_bridge_config(std::nullopt, log.sink());
    EXPECT_TRUE(std::regex_match(config.token, std::regex("[0-9a-f]{64}")));
    EXPECT_EQ(log.lines(),
              std::vector<std::string>{"[control bridge] TOVREL_CONTROL_TOKEN is empty; using a random token instead"});
  }
}

TEST(BridgeContentType, JsonMediaTypes) {
  // Accepts application/json and application/<name>+json in any case, with parameters allowed
  // after a semicolon.
  for (const char* accepted : {"application/json", "APPLICATION/JSON", "application/json; charset=utf-8",
                               "application/json;charset=UTF-8", "application/ld+json", "application/vnd.api+JSON"}) {
    EXPECT_TRUE(is_json_content_type(accepted)) << accepted;
  }
  // "application/+json" fails because nothing stands before the plus, "text/json" because the main
  // type is wrong, and "application/json x" because the extra word does not follow a semicolon.
  for (const char* refused : {"", "text/plain", "application/jsonx", "application/json-seq", "text/json",
                              "application/+json", "application", "application/json x", "application/js\xc3\xb6n"}) {
    EXPECT_FALSE(is_json_content_type(refused)) << refused;
  }
}

}  // namespace
}  // namespace tovrel::control
