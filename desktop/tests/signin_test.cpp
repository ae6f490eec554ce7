/*
 * Tests the desktop sign-in, in which a listener on a loopback port opens the service's page in a
 * browser and waits for the token to come back as a request. The parsing and page functions are
 * tested on plain strings. The listener is tested over real sockets, with FakeBrowser or a small
 * lambda as the open_url hook that sends the callbacks. The listener binds its port before it
 * calls open_url, and several tests lean on that order. The last tests go through the app's
 * command and through a real headless Chromium.
 */
#include <fmt/core.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>

#include <boost/asio/connect.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/read.hpp>
#include <boost/asio/write.hpp>
#include <filesystem>
#include <future>
#include <thread>
#include <vector>

#include "app/app_config.hpp"
#include "app/dispatcher.hpp"
#include "app/oauth_login.hpp"
#include "support/headless_app.hpp"
#include "support/loopback_server.hpp"
#include "support/must_run.hpp"
#include "support/temp_dir.hpp"

namespace tovrel {
namespace {

namespace asio = boost::asio;
using tcp = asio::ip::tcp;
using test::ScopedEnv;
using test::TempDir;

// Port 0 lets the system choose a free port. The acceptor closes on return, which leaves the
// number open for the listener under test to bind.
uint16_t free_port() {
  asio::io_context io;
  tcp::acceptor acceptor(io, tcp::endpoint(asio::ip::address_v4::loopback(), 0));
  return acceptor.local_endpoint().port();
}

// Connects to the listener, sends raw bytes and reads whatever comes back until it closes.
std::string exchange(uint16_t port, const std::string& request) {
  asio::io_context io;
  tcp::socket socket(io);
  boost::system::error_code error;
  socket.connect(tcp::endpoint(asio::ip::address_v4::loopback(), port), error);
  // The failure comes back as the reply, so a test that compares replies shows the reason instead
  // of an empty string.
  if (error) return "connect failed: " + error.message();
  asio::write(socket, asio::buffer(request), error);
  // Ends the sending side, so the listener sees the end of the request while the reply can still
  // come back. With an empty request this is a connection that closes without a byte.
  socket.shutdown(tcp::socket::shutdown_send, error);
  std::string reply;
  // Reads until the peer closes; the end-of-file error this leaves is expected and is not looked
  // at.
  asio::read(socket, asio::dynamic_buffer(reply), error);
  return reply;
}

// Plays the browser: records the address it was asked to open, then calls the listener back
// with each of the given requests in turn.
struct FakeBrowser {
  uint16_t port = free_port();
  std::vector<std::string> requests;
  std::vector<std::string> opened;
  // Holds a result only after open_url has run, so a test calls get() after the sign-in returns.
  // The get() also waits for the browser thread to finish.
  std::future<std::vector<std::string>> replies;

  // The hook captures this, so the FakeBrowser has to outlive every listener made from it.
  SignInListener listener() {
    return {.port = port, .give_up = std::chrono::seconds(20), .open_url = [this](const std::string& url) {
              opened.push_back(url);
              // The requests go out from another thread so that open_url can return at once;
              // waiting here for replies could block the very sign-in that has to give them. Port
              // and requests are copied, so the thread doesn't touch the object.
              replies = std::async(std::launch::async, [port = port, requests = requests] {
                std::vector<std::string> answers;
                // One exchange ends before the next begins, so the answers stand in the order of
                // the requests.
                for (const auto& request : requests) answers.push_back(exchange(port, request));
                return answers;
              });
              return std::expected<void, std::string>();
            }};
  }
};

TEST(SignInCallback, ParsesTheFirstRequestLine) {
  struct Case {
    const char* name;
    std::string line;
    // Tells a request without a query, such as one for a favicon, from a query that lacks a token.
    // The listener waits on after the first and ends the attempt on the second.
    bool has_query;
    // Absent and empty differ: "?token" gives an empty string, while "?TOKEN=abc" gives no token
    // at all.
    std::optional<std::string> token;
    std::optional<std::string> error;
  };
  // A plus has to become a space before the escapes are decoded: a%2Bb+c gives "a+b c", and the
  // other order would turn the decoded plus into a space too. An escape cut short stays as text,
  // and decoded bytes that aren't UTF-8 become U+FFFD. Without an HTTP marker the value runs to
  // the end of the line, line feed included.
  const Case cases[] = {
      {"token", "GET /?token=abc HTTP/1.1\r\n", true, "abc", {}},
      {"error and token", "GET /cb?error=denied&token=abc HTTP/1.1\r\n", true, "abc", "denied"},
      {"plus and escapes", "GET /?token=a%2Bb+c HTTP/1.1\r\n", true, "a+b c", {}},
      {"escaped percent", "GET /?token=50%25 HTTP/1.1\r\n", true, "50%", {}},
      {"short escape stays", "GET /?token=x%4 HTTP/1.1\r\n", true, "x%4", {}},
      {"invalid UTF-8 after decoding",
       "GET /?token=%FFa HTTP/1.1\r\n",
       true,
       "\xEF\xBF\xBD"
       "a",
       {}},
      {"last token wins", "GET /?token=one&token=two HTTP/1.1\r\n", true, "two", {}},
      {"keys compared with case", "GET /?TOKEN=abc HTTP/1.1\r\n", true, {}, {}},
      {"key without value", "GET /?token HTTP/1.1\r\n", true, "", {}},
      {"other keys ignored", "GET /?state=1&token=t&x=%3D HTTP/1.1\r\n", true, "t", {}},
      {"no question mark", "GET /favicon.ico HTTP/1.1\r\n", false, {}, {}},
      {"question mark after the target", "GET / HTTP/1.1?token=abc\r\n", false, {}, {}},
      {"nothing sent", "", false, {}, {}},
      {"no HTTP marker", "GET /?token=abc\n", true, "abc\n", {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto parsed = parse_callback_line(c.line);
    EXPECT_EQ(parsed.has_query, c.has_query);
    EXPECT_EQ(parsed.token, c.token);
    EXPECT_EQ(parsed.error, c.error);
  }
}

TEST(SignInCallback, PagesAreCompleteResponses) {
  const std::string success = success_page();
  // Pins the whole page to the byte, so even a one-character change to its text needs this number
  // changed too.
  EXPECT_EQ(success.size(), 245u);
  EXPECT_TRUE(success.starts_with("HTTP/1.1 200 OK\r\nContent-Type: text/html\r\n\r\n<html>"));
  EXPECT_NE(success.find("&#10003; Signed in to Tovrel"), std::string::npos);

  // The message can come from the callback's query, so all five HTML special characters have to be
  // escaped before it goes into the page.
  EXPECT_NE(failure_page("<script>alert('x')</script> & \"q\"")
                .find("<p>&lt;script&gt;alert(&#x27;x&#x27;)&lt;/script&gt; &amp; &quot;q&quot;</p>"),
            std::string::npos);
}

TEST(SignInListenerTest, OpensTheProviderPageAndAnswersTheToken) {
  struct Case {
    const char* server;
    const char* provider;
    const char* url_end;
  };
  // Slashes at the end of the server address are dropped before the path is added, and a base path
  // is kept. The provider chooses the path: google gets /auth/google/signin, github /auth/github
  // and email plain /login. Despite its name, url_end holds the whole address.
  const Case cases[] = {
      {"https://tovrel.example///", "google", "https://tovrel.example/auth/google/signin?client=desktop"},
      {"http://127.0.0.1:8787", "github", "http://127.0.0.1:8787/auth/github?client=desktop"},
      {"https://tovrel.example/base/", "email", "https://tovrel.example/base/login?client=desktop"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.provider);
    FakeBrowser browser;
    browser.requests = {"GET /?token=a%2Bb+c HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n"};
    EXPECT_EQ(sign_in_loopback(c.server, c.provider, browser.listener()), "a+b c");
    EXPECT_EQ(browser.opened, std::vector<std::string>{c.url_end});
    // Besides the returned token, the browser must have received the full success page before the
    // connection closed.
    EXPECT_EQ(browser.replies.get(), std::vector<std::string>{success_page()});
  }
}

TEST(SignInListenerTest, ErrorWinsOverTokenAndItsPageIsEscaped) {
  FakeBrowser browser;
  browser.requests = {"GET /?token=abc&error=%3Cscript%3Ealert(1)%3C%2Fscript%3E HTTP/1.1\r\n\r\n"};
  // The caller gets the error decoded but not escaped; escaping belongs to the page alone, which
  // the checks below look at.
  EXPECT_EQ(sign_in_loopback("https://tovrel.example", "tovrel", browser.listener()),
            std::unexpected(std::string("<script>alert(1)</script>")));
  const auto replies = browser.replies.get();
  // Stops the test here if the count is wrong, since the next lines index the first reply.
  ASSERT_EQ(replies.size(), 1u);
  EXPECT_EQ(replies[0], failure_page("<script>alert(1)</script>"));
  EXPECT_EQ(replies[0].find("<script>"), std::string::npos);
}

TEST(SignInListenerTest, KeepsWaitingThroughConnectionsWithoutAQuery) {
  // A browser opens speculative connections and asks for a favicon; neither ends the attempt.
  FakeBrowser browser;
  browser.requests = {"", "GET /favicon.ico HTTP/1.1\r\n\r\n", "GET /?token=tok HTTP/1.1\r\n\r\n"};
  EXPECT_EQ(sign_in_loopback("https://tovrel.example", "apple", browser.listener()), "tok");
  // Requests without a query are closed with no reply at all. The extra parentheses keep the
  // commas in the braces from splitting the macro's arguments.
  EXPECT_EQ(browser.replies.get(), (std::vector<std::string>{"", "", success_page()}));
}

TEST(SignInListenerTest, AnIdleConnectionDoesNotHoldUpTheCallback) {
  FakeBrowser browser;
  asio::io_context io;
  tcp::socket idle(io);
  browser.requests = {"GET /?token=tok HTTP/1.1\r\n\r\n"};
  auto listener = browser.listener();
  // Copies the original hook before it is replaced below; calling listener.open_url from inside
  // the new one would call itself.
  auto open_callback = listener.open_url;
  listener.open_url = [&](const std::string& url) {
    // Connects before the browser thread starts, so the silent connection is first in line. A
    // listener that served one connection to its end before the next would sit on this one until
    // it gave up.
    idle.connect(tcp::endpoint(asio::ip::address_v4::loopback(), browser.port));
    return open_callback(url);
  };
  EXPECT_EQ(sign_in_loopback("https://tovrel.example", "microsoft", listener), "tok");
}

TEST(SignInListenerTest, RefusalsThatEndTheAttempt) {
  struct Case {
    const char* name;
    std::string request;
    std::string error;
  };
  // Unlike a missing query, these end the attempt. The second sends a raw 0xFF byte, which is an
  // error, whereas the escaped form %FF is decoded to U+FFFD and accepted.
  const Case cases[] = {
      {"no token", "GET /?state=1 HTTP/1.1\r\n\r\n", "no token in callback"},
      {"not UTF-8", "GET /?token=\xff HTTP/1.1\r\n\r\n", "read failed: stream did not contain valid UTF-8"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    FakeBrowser browser;
    browser.requests = {c.request};
    EXPECT_EQ(sign_in_loopback("https://tovrel.example", "google", browser.listener()), std::unexpected(c.error));
    EXPECT_EQ(browser.replies.get(), std::vector<std::string>{""}) << "the browser gets no page";
  }
}

// A request as a browser sends it, with its fetch metadata.
std::string callback_request(std::string_view method, std::string_view query, std::string_view mode,
                             std::string_view dest) {
  // Sec-Fetch-Site is cross-site for the real callback too, because the service's page leads to
  // it. Only the method, mode and destination can tell the two kinds apart.
  return fmt::format(
      "{} /callback?{} HTTP/1.1\r\nHost: 127.0.0.1:19285\r\nSec-Fetch-Site: cross-site\r\nSec-Fetch-Mode: "
      "{}\r\nSec-Fetch-Dest: {}\r\n\r\n",
      method, query, mode, dest);
}

TEST(SignInListenerTest, OnlyTheBrowsersNavigationSignsIn) {
  // Another site's page can make the browser call the listener while a sign-in waits; none of
  // these may sign in to the token it chose, nor end the attempt with an error.
  const std::string refused =
      "HTTP/1.1 400 Bad Request\r\nContent-Type: text/plain\r\nContent-Length: 11\r\nConnection: "
      "close\r\n\r\nBad Request";
  struct Case {
    const char* name;
    std::string request;
  };
  // A navigation has to be a GET with mode navigate and destination document. The form post fails
  // on its method alone and the frame on its destination alone. The "mode only" row shows that
  // header names match in any case and that spaces around the value are dropped. Requests without
  // these headers, as other tests send, are still accepted.
  const Case cases[] = {
      {"image", callback_request("GET", "token=forged", "no-cors", "image")},
      {"no-cors fetch", callback_request("GET", "token=forged", "no-cors", "empty")},
      {"cors fetch", callback_request("GET", "token=forged", "cors", "empty")},
      {"form post", callback_request("POST", "token=forged", "navigate", "document")},
      {"frame", callback_request("GET", "token=forged", "navigate", "iframe")},
      {"error from an image", callback_request("GET", "error=denied", "no-cors", "image")},
      {"mode only", "GET /?token=forged HTTP/1.1\r\nsec-fetch-mode:  no-cors \r\n\r\n"},
      {"head", "HEAD /?token=forged HTTP/1.1\r\n\r\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    FakeBrowser browser;
    // The real callback follows each refused one, so the result "tok" shows both that the forged
    // token was not taken and that the attempt was still running.
    browser.requests = {c.request, callback_request("GET", "token=tok", "navigate", "document")};
    EXPECT_EQ(sign_in_loopback("https://tovrel.example", "google", browser.listener()), "tok");
    EXPECT_EQ(browser.replies.get(), (std::vector<std::string>{refused, success_page()}));
  }
}

TEST(SignInCallback, RequestsAreReadNoFurtherThanTheirCaps) {
  using State = CallbackRequest::State;
  // The fixed parts take 23 bytes: 12 for "GET /?token=" and 11 for " HTTP/1.1" with its line end.
  // The line is therefore exactly as long as the cap allows.
  const std::string line_at_cap = "GET /?token=" + std::string(kMaxCallbackLine - 23, 'a') + " HTTP/1.1\r\n";
  ASSERT_EQ(line_at_cap.size(), kMaxCallbackLine);
  const std::string header_at_cap = "X: " + std::string(kMaxCallbackHeaders - 7, 'b') + "\r\n";
  struct Case {
    const char* name;
    std::string received;
    // Says that the peer has closed. A line without its end is then taken as complete, while on an
    // open connection it is still incomplete.
    bool ended;
    State state;
    size_t headers;
  };
  // The header count covers finished lines only: with "A: 1" ended and "B:" still arriving it is
  // 1. A bare line feed ends a line as well, and bytes after the blank line are ignored.
  const Case cases[] = {
      {"line without its end", "GET /?token=a", false, State::incomplete, 0},
      {"line then close", "GET /?token=a", true, State::complete, 0},
      {"headers still coming", "GET / HTTP/1.1\r\nA: 1\r\nB:", false, State::incomplete, 1},
      {"headers end", "GET / HTTP/1.1\r\nA: 1\nB: 2\r\n\r\nbody", false, State::complete, 2},
      {"line at the cap", line_at_cap + "\r\n", false, State::complete, 0},
      {"line over the cap", "G" + line_at_cap, false, State::too_large, 0},
      {"endless line", std::string(kMaxCallbackLine + 1, 'x'), false, State::too_large, 0},
      {"headers at the cap", "GET / HTTP/1.1\r\n" + header_at_cap + "\r\n", false, State::complete, 1},
      {"headers over the cap", "GET / HTTP/1.1\r\n" + header_at_cap + "C: 1\r\n", false, State::too_large, 1},
      {"endless header", "GET / HTTP/1.1\r\n" + std::string(kMaxCallbackHeaders + 1, 'h'), false, State::too_large, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto request = split_callback_request(c.received, c.ended);
    EXPECT_EQ(request.state, c.state);
    // Once a cap is passed the request is refused whatever its headers were, so their count is not
    // compared.
    if (c.state != State::too_large) {
      EXPECT_EQ(request.headers.size(), c.headers);
    }
  }
}

TEST(SignInListenerTest, AnEndlessLineIsCutOffAndTheAttemptGoesOn) {
  // A peer that sends 64 MiB without a line feed: the listener stops reading and closes long
  // before that, and the real callback after it still signs in.
  const uint16_t port = free_port();
  std::future<size_t> flooded;
  const SignInListener listener{.port = port, .give_up = std::chrono::seconds(20), .open_url = [&](const std::string&) {
                                  flooded = std::async(std::launch::async, [port] {
                                    asio::io_context io;
                                    tcp::socket flood(io);
                                    flood.connect(tcp::endpoint(asio::ip::address_v4::loopback(), port));
                                    const std::string chunk(64 * 1024, 'x');
                                    boost::system::error_code error;
                                    size_t sent = 0;
                                    // Up to 1024 chunks of 64 KiB. The loop ends early at the
                                    // first write error, which comes once the listener has closed
                                    // the connection.
                                    while (!error && sent < 64 * 1024 * 1024)
                                      sent += asio::write(flood, asio::buffer(chunk), error);
                                    // Sent from the same thread after the flood is over, so it
                                    // succeeds only if the listener went on accepting connections.
                                    exchange(port, "GET /?token=tok HTTP/1.1\r\n\r\n");
                                    return sent;
                                  });
                                  return std::expected<void, std::string>();
                                }};
  EXPECT_EQ(sign_in_loopback("https://tovrel.example", "google", listener), "tok");
  // Counts bytes written, not bytes read. Socket buffers on both sides take in data the listener
  // never reads, so the bound is far above its cap and still half of the full 64 MiB.
  EXPECT_LT(flooded.get(), 32u * 1024 * 1024) << "the listener read on past its cap";
}

TEST(SignInListenerTest, RefusesBeforeOpeningAnything) {
  struct Case {
    const char* server;
    const char* provider;
    const char* error;
  };
  // Provider names are matched with case, so "Google" is unknown. The server address has to be a
  // valid http or https URL, because it would otherwise be handed to the system's URL opener.
  const Case cases[] = {
      {"https://tovrel.example", "Google", "unknown provider: Google"},
      {"https://tovrel.example", "", "unknown provider: "},
      {"tovrel.example", "google", "invalid server address: Bad scheme"},
      {"ftp://tovrel.example", "google", "invalid server address: only http and https are allowed"},
      {"file:///etc", "google", "invalid server address: only http and https are allowed"},
      {"javascript:alert(1)//", "google", "invalid server address: Unsupported URL scheme"},
      {"http://a b", "google", "invalid server address: Bad hostname"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.server) + " " + c.provider);
    FakeBrowser browser;
    auto listener = browser.listener();
    EXPECT_EQ(sign_in_loopback(c.server, c.provider, listener), std::unexpected(std::string(c.error)));
    EXPECT_TRUE(browser.opened.empty());
    // The port is free again at once.
    asio::io_context io;
    // The acceptor's constructor throws if it can't bind, so this shows that the refused attempt
    // let go of its port.
    EXPECT_NO_THROW(tcp::acceptor(io, tcp::endpoint(asio::ip::address_v4::loopback(), browser.port)));
  }
}

TEST(SignInListenerTest, PortTakenGivesTheBindTextFirst) {
  asio::io_context io;
  // Binds and listens for the whole test, so the port stays taken for both attempts below.
  tcp::acceptor taken(io, tcp::endpoint(asio::ip::address_v4::loopback(), 0));
  const uint16_t port = taken.local_endpoint().port();
  bool opened = false;
  const SignInListener listener{.port = port, .open_url = [&](const std::string&) {
                                  opened = true;
                                  return std::expected<void, std::string>();
                                }};
  const std::string expected = fmt::format("could not bind 127.0.0.1:{} (Address already in use (os error 98))", port);
  EXPECT_EQ(sign_in_loopback("https://tovrel.example", "google", listener), std::unexpected(expected));
  // "Google" is refused as a provider elsewhere, yet here the bind error comes back: the port is
  // taken first and the arguments are checked after that.
  EXPECT_EQ(sign_in_loopback("https://tovrel.example", "Google", listener), std::unexpected(expected));
  EXPECT_FALSE(opened);
}

TEST(SignInListenerTest, ASecondAttemptFailsWhileTheFirstWaits) {
  const uint16_t port = free_port();
  std::promise<void> browser_opened;
  SignInListener first{.port = port, .give_up = std::chrono::seconds(20), .open_url = [&](const std::string&) {
                         browser_opened.set_value();
                         return std::expected<void, std::string>();
                       }};
  auto pending = std::async(std::launch::async, [&] { return sign_in("https://tovrel.example", "google", first); });
  // open_url runs only after the first attempt has bound the port. Without this wait the second
  // attempt could bind first and the roles would be swapped.
  browser_opened.get_future().wait();

  // No open_url is given, since this attempt has to fail at the bind before it would need one.
  const auto second = sign_in("https://tovrel.example", "google", {.port = port});
  ASSERT_FALSE(second.has_value());
  EXPECT_TRUE(second.error().starts_with(fmt::format("could not bind 127.0.0.1:{} (", port))) << second.error();

  // The failed second attempt must leave the first one untouched: it still answers a callback and
  // returns its token.
  EXPECT_EQ(exchange(port, "GET /?token=late HTTP/1.1\r\n\r\n"), success_page());
  EXPECT_EQ(pending.get(), "late");
}

TEST(SignInListenerTest, GivesUpAndFreesThePort) {
  const uint16_t port = free_port();
  // Nothing calls back, so the attempt ends by its 200 ms limit, with an error that names the
  // cause.
  const SignInListener listener{.port = port, .give_up = std::chrono::milliseconds(200), .open_url = [](auto&) {
                                  return std::expected<void, std::string>();
                                }};
  EXPECT_EQ(sign_in("https://tovrel.example", "google", listener),
            std::unexpected(std::string("sign-in timed out: the browser did not call back")));
  asio::io_context io;
  EXPECT_NO_THROW(tcp::acceptor(io, tcp::endpoint(asio::ip::address_v4::loopback(), port)));
}

TEST(SignInCommand, RefusesArgumentsInOrderBeforeBinding) {
  test::HeadlessApp app(generated_context(framework::AssetTable{}), handle_invoke);
  // Both arguments have the wrong type, and the answer names server, so the arguments are read in
  // that order.
  const auto number_server = app.call("oauth_login", {{"server", 5}, {"provider", 7}});
  ASSERT_TRUE(number_server);
  EXPECT_FALSE(number_server->ok);
  EXPECT_EQ(number_server->value,
            "invalid args `server` for command `oauth_login`: invalid type: integer `5`, expected a string");
  // With server valid, the missing provider is reported next. Both calls are answered from their
  // arguments alone, without waiting for a browser.
  const auto no_provider = app.call("oauth_login", {{"server", "https://tovrel.example"}});
  ASSERT_TRUE(no_provider);
  EXPECT_EQ(no_provider->value,
            "invalid args `provider` for command `oauth_login`: command oauth_login missing required key provider");
}

// A stand-in for the service's sign-in page: every request is sent on to the listener with the
// token in the query, as the service does at the end of a sign-in.
test::LoopbackServer fake_sign_in_service(uint16_t callback_port) {
  // Every path gets the same redirect, so the answer doesn't show what the browser asked for; the
  // test reads that from the recorded requests.
  return test::LoopbackServer([callback_port](const std::string&) {
    return fmt::format(
        "HTTP/1.1 302 Found\r\nLocation: http://127.0.0.1:{}/callback?token=a%2Bb+c\r\nContent-Length: "
        "0\r\nConnection: close\r\n\r\n",
        callback_port);
  });
}

TEST(SignInBrowser, HeadlessChromiumFollowsTheServiceBackToTheListener) {
  constexpr const char* kChromium = "/usr/bin/chromium";
  if (!std::filesystem::exists(kChromium)) TOVREL_SKIP_OUTSIDE_CI(std::string("no ") + kChromium);

  // The test's own desktop: a launcher whose default http and https handler is headless
  // Chromium, so the real default-handler path opens the page.
  TempDir home;
  const auto pid_file = home / "browser.pid";
  // The shell writes its own process id and then becomes Chromium through exec, which keeps the
  // id. The number in the file is thus the browser's own and can be used to stop it.
  const auto wrapper = home.write("browser.sh", fmt::format(R"(#!/bin/sh
echo $$ > '{}'
exec {} --headless --no-sandbox --disable-gpu --disable-background-networking --disable-component-update --disable-sync --user-data-dir='{}' "$@" >/dev/null 2>&1
)",
                                                            pid_file.string(), kChromium, (home / "profile").string()));
  chmod(wrapper.c_str(), 0755);
  home.write("data/applications/test-browser.desktop", fmt::format(R"([Desktop Entry]
Type=Application
Name=Test Browser
Exec={} %u
MimeType=x-scheme-handler/http;x-scheme-handler/https;
)",
                                                                   wrapper.string()));
  home.write("config/mimeapps.list",
             "[Default Applications]\nx-scheme-handler/http=test-browser.desktop\n"
             "x-scheme-handler/https=test-browser.desktop\n");
  ScopedEnv data_home("XDG_DATA_HOME", (home / "data").c_str());
  ScopedEnv config_home("XDG_CONFIG_HOME", (home / "config").c_str());
  // Points the system-wide search path at the same folder, so launchers installed on the machine
  // don't come into play.
  ScopedEnv data_dirs("XDG_DATA_DIRS", (home / "data").c_str());
  // A desktop name would let a mimeapps.list made for that desktop take precedence over the one
  // written above.
  ScopedEnv desktop("XDG_CURRENT_DESKTOP", nullptr);

  const uint16_t port = free_port();
  test::LoopbackServer service = fake_sign_in_service(port);
  // Allows 60 seconds, more than the other tests, because a real browser has to start with an
  // empty profile.
  const auto token = sign_in(service.url("/"), "google", {.port = port, .give_up = std::chrono::seconds(60)});

  // Comes before the checks so that a failed assertion can't leave the browser running. The file
  // is empty or absent if the launcher never ran, and std::stoi would throw on an empty string.
  if (const auto pid = test::read_file(pid_file); !pid.empty()) kill(std::stoi(pid), SIGTERM);
  EXPECT_EQ(token, "a+b c");
  const auto requests = service.requests();
  ASSERT_FALSE(requests.empty());
  // Looks at the first request only, since a browser may ask for more. The address given to
  // sign_in ended in a slash, and the path still begins with a single one.
  EXPECT_TRUE(requests.front().starts_with("GET /auth/google/signin?client=desktop HTTP/1.1\r\n"));
}

}  // namespace
}  // namespace tovrel
