/*
 * Exercises the heartbeat channel end to end: its config file is parsed or written, a loop on a
 * runtime posts heartbeats to a loopback HTTP server, and the tests check both the requests
 * received and the lines logged. Fixture tests share a temporary directory, a runtime and a log.
 * Network results arrive on other threads, so tests wait on the server or the log before
 * asserting. Parsing, machine facts, URLs and status JSON are also checked directly, without a
 * running channel.
 */
#include <fmt/format.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <atomic>
#include <condition_variable>
#include <future>
#include <mutex>
#include <thread>

#include "control/channel/channel_config.hpp"
#include "control/channel/heartbeat.hpp"
#include "control/json_writer.hpp"
#include "platform/host.hpp"
#include "support/log_lines.hpp"
#include "support/loopback_http.hpp"
#include "support/temp_dir.hpp"

namespace tovrel::control {
namespace {

using namespace std::chrono_literals;
using test::FakeHttpServer;

using test::LogLines;

// The reason phrase is X for every status, so a phrase such as "Not Found" in the log has to come
// from the client's own table. Each extra header must end in \r\n, because the blank line that
// closes the header block follows directly.
std::string answer(int status, const std::string& extra_headers = "") {
  return fmt::format("HTTP/1.1 {} X\r\nContent-Length: 0\r\nConnection: close\r\n{}\r\n", status, extra_headers);
}

class ChannelTest : public ::testing::Test {
 protected:
  // The period decides what a test can observe: an hour leaves only the immediate beat, while 20
  // ms yields several beats quickly. The 5 s timeout limits how long a single request may take.
  ChannelOptions options(std::chrono::milliseconds period) {
    return {.period = period, .request_timeout = 5s, .log = log.sink()};
  }
  std::filesystem::path write_config(const std::string& text) { return dir.write("app/control.channel.json", text); }

  test::TempDir dir;
  framework::Runtime runtime{2, 4};
  LogLines log;
};

TEST_F(ChannelTest, BeatsAtOnceWithoutWaitingForAPeriod) {
  FakeHttpServer server([](const test::HttpMessage&) { return answer(204); });
  // The URL ends in two slashes and the asset id holds a space and a slash. The request must still
  // have one slash before "api" and keep the id in one path segment, as ast%201%2Fx.
  const auto path =
      write_config(fmt::format(R"({{"server_url":"http://127.0.0.1:{}//","user_token":"tok",)"
                               R"("target_asset_id":"ast 1/x","heartbeat_fields":{{"uptime":5,"a":[1]}}}})",
                               server.port()));
  // With an hour's period, any beat seen within the wait is the one sent at once.
  start_channel(runtime, path, options(1h));
  const auto received = server.wait_for(1, 30s);
  ASSERT_EQ(received.size(), 1u);

  const auto& request = received[0].request;
  EXPECT_EQ(request.start_line, "POST /api/assets/ast%201%2Fx/heartbeat HTTP/1.1");
  EXPECT_EQ(request.header("authorization"), "Bearer tok");
  EXPECT_EQ(request.header("content-type"), "application/json");
  EXPECT_EQ(request.header("accept"), "*/*");
  EXPECT_FALSE(request.header("user-agent"));
  // Keys come out sorted, and the configured uptime of 5 replaces the measured one. The host name
  // goes through the JSON library so that its quoting and escaping match the body.
  EXPECT_EQ(request.body,
            fmt::format(R"({{"a":[1],"hostname":{},"uptime":5}})", nlohmann::json(platform::host_name()).dump()));

  runtime.stop();  // nothing can log after this
  // The whole log is compared, so this also shows that a 204 adds no line. The server appears
  // without its trailing slashes and the asset id in its unencoded form.
  EXPECT_EQ(log.lines(),
            std::vector<std::string>{fmt::format(
                "[control channel] online \u2014 server=http://127.0.0.1:{}, asset=ast 1/x", server.port())});
}

TEST_F(ChannelTest, BeatsAgainAPeriodAfterEachAttemptEnds) {
  FakeHttpServer server([](const test::HttpMessage&) {
    std::this_thread::sleep_for(200ms);  // each attempt takes a while
    return answer(204);
  });
  restart_channel(runtime, ChannelConfig{fmt::format("http://127.0.0.1:{}", server.port()), "t", "a", std::nullopt},
                  options(300ms));
  // The pause follows the end of an attempt. A timer counting from its start would send the second
  // request after about 300 ms and fail the check below.
  const auto received = server.wait_for(2);
  ASSERT_EQ(received.size(), 2u);
  // 200 ms for the first attempt to end, then the 300 ms period.
  EXPECT_GE(received[1].at - received[0].at, 500ms);
}

TEST_F(ChannelTest, StatusOutsideSuccessIsLoggedAndTheLoopGoesOn) {
  std::atomic<int> count{0};
  FakeHttpServer server([&](const test::HttpMessage&) {
    const int statuses[] = {404, 599, 500, 200};
    // The counter's old value picks the status, and clamping it to 3 gives every request from the
    // fourth onwards a 200 instead of reading past the array.
    return answer(statuses[std::min(count++, 3)]);
  });
  const auto path = write_config(
      fmt::format(R"({{"server_url":"http://127.0.0.1:{}","user_token":"t","target_asset_id":"a"}})", server.port()));
  start_channel(runtime, path, options(20ms));
  // A beat starts only after the previous attempt has ended, so the fifth request proves that the
  // first four answers were handled. The log then holds the online line and three failures.
  ASSERT_EQ(server.wait_for(5).size(), 5u);
  const auto lines = log.lines();
  ASSERT_GE(lines.size(), 4u);
  EXPECT_EQ(lines[1], "[control channel] heartbeat -> 404 Not Found");
  EXPECT_EQ(lines[2], "[control channel] heartbeat -> 599 <unknown status code>");
  EXPECT_EQ(lines[3], "[control channel] heartbeat -> 500 Internal Server Error");
  EXPECT_EQ(lines.size(), 4u);  // 200 is silent
}

TEST_F(ChannelTest, TransportFailuresKeepTheLoopGoing) {
  // The number is kept after the object holding the port is destroyed, so the channel tries to
  // connect where no listener is expected.
  uint16_t closed_port;
  {
    test::TakenPort port;
    closed_port = port.port();
  }
  const auto path = write_config(
      fmt::format(R"({{"server_url":"http://127.0.0.1:{}","user_token":"t","target_asset_id":"a"}})", closed_port));
  start_channel(runtime, path, options(20ms));
  // Waiting for three errors rather than one shows that a failed attempt does not end the loop.
  ASSERT_TRUE(log.wait_for("[control channel] heartbeat err: ", 3));
  EXPECT_TRUE(log.lines()[0].starts_with("[control channel] online"));

  // An address of another scheme is never fetched.
  LogLines other;
  // A separate log keeps the connection errors of the earlier channel from satisfying this wait.
  restart_channel(runtime, ChannelConfig{"file:///etc", "t", "passwd", std::nullopt},
                  {.period = 1h, .log = other.sink()});
  ASSERT_TRUE(other.wait_for("[control channel] heartbeat err: "));
}

TEST_F(ChannelTest, RedirectsDropTheBearerForAnotherHost) {
  FakeHttpServer elsewhere([](const test::HttpMessage&) { return answer(204); });
  FakeHttpServer first([&](const test::HttpMessage& request) {
    if (request.start_line.starts_with("POST /api/")) {
      return answer(307, fmt::format("Location: http://localhost:{}/moved\r\n", elsewhere.port()));
    }
    return answer(204);
  });
  restart_channel(runtime, ChannelConfig{fmt::format("http://127.0.0.1:{}", first.port()), "tok", "a", std::nullopt},
                  options(1h));
  const auto moved = elsewhere.wait_for(1);
  ASSERT_EQ(moved.size(), 1u);
  EXPECT_EQ(moved[0].request.start_line, "POST /moved HTTP/1.1");
  EXPECT_FALSE(moved[0].request.header("authorization"));
  // The first server did receive the token, so its absence above results from the redirect and not
  // from a request that never carried it.
  EXPECT_EQ(first.wait_for(1)[0].request.header("authorization"), "Bearer tok");

  // Redirects lead only to web addresses.
  LogLines other;
  FakeHttpServer to_file([](const test::HttpMessage&) { return answer(302, "Location: file:///etc/passwd\r\n"); });
  restart_channel(runtime, ChannelConfig{fmt::format("http://127.0.0.1:{}", to_file.port()), "t", "a", std::nullopt},
                  {.period = 1h, .log = other.sink()});
  ASSERT_TRUE(other.wait_for("[control channel] heartbeat err: "));
}

TEST_F(ChannelTest, LaunchWithMissingOrInvalidFile) {
  const auto missing = dir / "nowhere/control.channel.json";
  start_channel(runtime, missing, options(1h));
  ASSERT_TRUE(log.wait_for("[control channel] no config"));
  EXPECT_EQ(log.lines()[0], "[control channel] no config at " + missing.string() +
                                " \u2014 skipping (drop a control.channel.json there to enable)");

  const auto invalid = write_config(R"({"server_url":"s","target_asset_id":"a"})");
  start_channel(runtime, invalid, options(1h));
  ASSERT_TRUE(log.wait_for("[control channel] invalid config"));
  // Index 1 relies on the missing file having produced one line and no running channel. The column
  // counts the bytes before the closing brace, which is the 40th character.
  EXPECT_EQ(log.lines()[1], "[control channel] invalid config at " + invalid.string() +
                                ": missing field `user_token` at line 1 column 39");
}

TEST(ChannelConfigFile, Refusals) {
  test::TempDir dir;
  struct Case {
    const char* name;
    std::string text;
    std::string error;
  };
  // Columns start at 1 and depend on the kind of error. A duplicate is reported at the end of the
  // second key (30), a wrong type at the value (32), and trailing text at its first character
  // (59). The short array stops at 12, just before its bracket.
  const std::vector<Case> cases = {
      {"not JSON", "server_url = x", "expected value at line 1 column 1"},
      {"server_url twice", R"({"server_url":"a","server_url":"b"})",
       "duplicate field `server_url` at line 1 column 30"},
      {"text after the object", R"({"server_url":"s","user_token":"u","target_asset_id":"a"} x)",
       "trailing characters at line 1 column 59"},
      {"short array", R"(["s","u","a"])",
       "invalid length 3, expected struct ChannelConfig with 4 elements at line 1 column 12"},
      {"a number", "5", "invalid type: integer `5`, expected struct ChannelConfig at line 1 column 1"},
      {"token of the wrong type", R"({"server_url":"s","user_token":1,"target_asset_id":"a"})",
       "invalid type: integer `1`, expected a string at line 1 column 32"},
      {"not UTF-8", "{\"server_url\":\"\xff\"}", "stream did not contain valid UTF-8"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto parsed = parse_channel_config(dir.write("c.json", c.text));
    // A fatal assertion is needed here, since std::get on the wrong alternative would throw.
    ASSERT_TRUE(std::holds_alternative<ChannelConfigInvalid>(parsed));
    EXPECT_EQ(std::get<ChannelConfigInvalid>(parsed).error, c.error);
  }
  EXPECT_TRUE(std::holds_alternative<ChannelConfigMissing>(parse_channel_config(dir / "none.json")));

  // Fields may also be given by position, with surrounding whitespace allowed. All four elements
  // are then required, whereas an object may leave out heartbeat_fields.
  const auto array = parse_channel_config(dir.write("c.json", " [\"s\",\"u\",\"a\",{\"k\":1}]\n"));
  ASSERT_TRUE(std::holds_alternative<ChannelConfig>(array));
  EXPECT_EQ(std::get<ChannelConfig>(array).heartbeat_fields, nlohmann::json({{"k", 1}}));

  // Key names are case-sensitive: "Server_url" is an unknown key, so its numeric value is neither
  // a type error nor a duplicate. Parsing keeps the trailing slashes of server_url, and a null
  // heartbeat_fields reads as absent.
  const auto object = parse_channel_config(dir.write("c.json",
                                                     "\t{\"Server_url\":1,\"target_asset_id\":\"a\",\"user_token\":"
                                                     "\"u\",\"server_url\":\"s//\",\"heartbeat_fields\":null}\r\n"));
  ASSERT_TRUE(std::holds_alternative<ChannelConfig>(object));
  EXPECT_EQ(std::get<ChannelConfig>(object).server_url, "s//");
  EXPECT_FALSE(std::get<ChannelConfig>(object).heartbeat_fields);
}

TEST_F(ChannelTest, ApplyWritesThePrivateFileAndStartsAChannel) {
  FakeHttpServer server([](const test::HttpMessage&) { return answer(200); });
  // Neither "new" nor "app" exists yet, so applying the config has to create the folders as well
  // as the file.
  const auto path = dir / "new/app/control.channel.json";
  const ChannelConfig config{fmt::format("http://127.0.0.1:{}", server.port()), "tok", "ast_1", std::nullopt};
  ASSERT_TRUE(apply_channel_config(runtime, path, config, options(1h)));
  EXPECT_EQ(test::read_file(path), fmt::format("{{\n  \"heartbeat_fields\": null,\n  \"server_url\": "
                                               "\"http://127.0.0.1:{}\",\n  \"target_asset_id\": \"ast_1\",\n"
                                               "  \"user_token\": \"tok\"\n}}",
                                               server.port()));
  struct stat info;
  ASSERT_EQ(stat(path.c_str(), &info), 0);
  // The mask drops the file type bits from st_mode. The file holds the token, so only its owner
  // may read or write it, and its folder is likewise closed to others.
  EXPECT_EQ(info.st_mode & 0777, 0600);
  ASSERT_EQ(stat(path.parent_path().c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0700);
  EXPECT_EQ(server.wait_for(1).size(), 1u);
  const auto read_back = parse_channel_config(path);
  ASSERT_TRUE(std::holds_alternative<ChannelConfig>(read_back));
  EXPECT_FALSE(std::get<ChannelConfig>(read_back).heartbeat_fields);

  ChannelConfig nested = config;
  // The inner {"a", 1.5} becomes an array because its elements are not key and value pairs. In the
  // text, filled containers spread over lines while an empty object stays as {}.
  nested.heartbeat_fields = nlohmann::json{{"tags", {"a", 1.5}}, {"empty", nlohmann::json::object()}};
  EXPECT_TRUE(channel_config_text(nested).starts_with(
      "{\n  \"heartbeat_fields\": {\n    \"empty\": {},\n    \"tags\": [\n      \"a\",\n      1.5\n    ]\n  },\n"));

  dir.write("blocked", "a file where a folder should be");
  // One worker takes tasks in order: once a task queued after the refusal has run, a channel
  // started by mistake would have logged its "online" line.
  framework::Runtime one_worker{1, 1};
  LogLines other;
  // The parent of the target path is a regular file, so the write fails with ENOTDIR, which is
  // error 20. The error is returned to the caller and no channel may start.
  const auto refused = apply_channel_config(one_worker, dir / "blocked/control.channel.json", config,
                                            {.period = 1h, .log = other.sink()});
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error(), "Not a directory (os error 20)");
  std::promise<void> queued_after;
  one_worker.spawn([&] { queued_after.set_value(); });
  ASSERT_EQ(queued_after.get_future().wait_for(30s), std::future_status::ready);
  EXPECT_TRUE(other.lines().empty());
}

TEST(ChannelFacts, FieldsOverTheMachineFacts) {
  const auto facts = collect_machine_facts(std::nullopt);
  EXPECT_EQ(facts["hostname"], platform::host_name());
  EXPECT_GT(facts["uptime"].get<uint64_t>(), 0u);
  EXPECT_EQ(facts.size(), 2u);
  // Heartbeat fields that are not an object are ignored, leaving just the two machine facts.
  for (const auto& ignored : {nlohmann::json::array({1}), nlohmann::json("x"), nlohmann::json(nullptr)}) {
    EXPECT_EQ(collect_machine_facts(ignored).size(), 2u);
  }
  const auto merged = collect_machine_facts(nlohmann::json{{"hostname", "box"}, {"zone", 1}});
  // Uptime is taken from the merged result itself, because a second measurement could differ. The
  // configured hostname wins over the real one, and the new key zone is added.
  EXPECT_EQ(write_compact(merged),
            fmt::format(R"({{"hostname":"box","uptime":{},"zone":1}})", merged["uptime"].get<uint64_t>()));
  EXPECT_EQ(merged["hostname"], "box");
  EXPECT_EQ(heartbeat_url("http://s", "ast_9-x.y~z"), "http://s/api/assets/ast_9-x.y~z/heartbeat");
  // Dots pass through unchanged, but slashes, ? and # are encoded. The id therefore stays a single
  // segment and cannot climb the path or begin a query or fragment.
  EXPECT_EQ(heartbeat_url("http://s", "a/../b?c#d"), "http://s/api/assets/a%2F..%2Fb%3Fc%23d/heartbeat");
  EXPECT_EQ(to_json(ControlStatus{}), R"({"configured":false,"server_url":null,"target_asset_id":null})");
  EXPECT_EQ(to_json(ControlStatus{true, "s//", "a"}),
            R"({"configured":true,"server_url":"s//","target_asset_id":"a"})");
}

}  // namespace
}  // namespace tovrel::control
