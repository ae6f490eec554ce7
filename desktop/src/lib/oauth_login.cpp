/*
 * Signs a user in through the system browser and receives the token on a loopback port. sign_in
 * starts a thread and blocks on a future; on that thread sign_in_loopback binds the port, opens
 * the provider's page and lets CallbackServer wait for the browser to come back.
 * parse_callback_line takes the token or error out of the request line, and the first decisive
 * request or the time limit ends the wait. The result travels back through the promise.
 */
#include "lib/oauth_login.hpp"

#include <fmt/core.h>

#include <array>
#include <boost/asio/buffer.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/read_until.hpp>
#include <boost/asio/write.hpp>
#include <future>
#include <memory>
#include <system_error>
#include <thread>
#include <utility>

#include "base/url.hpp"
#include "base/utf8.hpp"
#include "platform/open_url.hpp"
#include "platform/system_error.hpp"

namespace tovrel {
namespace {

namespace asio = boost::asio;
using tcp = asio::ip::tcp;
using Outcome = std::expected<std::string, std::string>;

struct Provider {
  std::string_view name;
  std::string_view path;
};

constexpr std::array<Provider, 6> kProviders{{
    {"apple", "/auth/apple/signin"},
    {"email", "/login"},
    {"microsoft", "/auth/microsoft/signin"},
    {"tovrel", "/auth/tovrel/signin"},
    {"github", "/auth/github"},
    {"google", "/auth/google/signin"},
}};

constexpr const char* kGiveUpText = "sign-in timed out: the browser did not call back";
constexpr std::string_view kPageHead = "HTTP/1.1 200 OK\r\nContent-Type: text/html\r\n\r\n";
// Stops inside the style attribute: each page continues with its colour and closes the quote
// itself, as in `#16a34a'>`.
constexpr std::string_view kBodyStart =
    "<html><body style='font-family:system-ui;padding:40px;text-align:center'><h1 style='color:";

std::string os_error_text(const boost::system::error_code& error) { return platform::system_error_text(error.value()); }

// Goes byte by byte, which is fine for UTF-8: the five replaced characters are ASCII and do not
// occur inside a multi-byte sequence.
std::string escape_html(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (const char c : text) {
    switch (c) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '"':
        out += "&quot;";
        break;
      case '\'':
        out += "&#x27;";
        break;
      default:
        out += c;
    }
  }
  return out;
}

// Plus signs must turn into blanks before the percent decoding, or an encoded plus would be lost
// as well: `a%2Bb+c` gives `a+b c`.
std::string decode_query_value(std::string_view value) {
  std::string plus_as_blank(value);
  for (char& c : plus_as_blank) {
    if (c == '+') c = ' ';
  }
  return utf8_lossy(percent_decode(plus_as_blank));
}

std::string trim_trailing_slashes(std::string_view server) {
  while (server.ends_with('/')) server.remove_suffix(1);
  return std::string(server);
}

// Serves the callback listener until one request line carries a query. Connections that bring
// no query (a browser's speculative connection, a favicon request) are closed and the listener
// keeps waiting, several at a time, so an idle one cannot hold up the real callback.
class CallbackServer {
 public:
  CallbackServer(asio::io_context& io, tcp::acceptor& acceptor) : io_(io), acceptor_(acceptor) {}

  // run_for returns when finish() stops the context or the time is up; a missing outcome therefore
  // means that no request settled the sign-in. The handlers hold a bare `this`, which works
  // because the context runs only inside this call.
  Outcome run(std::chrono::steady_clock::duration give_up) {
    accept_next();
    io_.run_for(give_up);
    if (!outcome_) {
      return std::unexpected(kGiveUpText);
    }
    return std::move(*outcome_);
  }

 private:
  // Shared by the pending read's handler, so socket and buffer live as long as the read. When the
  // last handler lets go, the socket closes.
  struct Connection {
    explicit Connection(tcp::socket s) : socket(std::move(s)) {}
    tcp::socket socket;
    std::string received;
  };

  void accept_next() {
    acceptor_.async_accept([this](const boost::system::error_code& error, tcp::socket socket) {
      if (outcome_) return;
      if (error) {
        finish(std::unexpected("accept failed: " + os_error_text(error)));
        return;
      }
      read_first_line(std::make_shared<Connection>(std::move(socket)));
      // One async_accept delivers one connection, so the next is requested at once, while this one
      // may still be waiting for its line.
      accept_next();
    });
  }

  void read_first_line(std::shared_ptr<Connection> connection) {
    asio::async_read_until(connection->socket, asio::dynamic_buffer(connection->received), '\n',
                           [this, connection](const boost::system::error_code& error, size_t line_length) {
                             if (outcome_) return;
                             // A connection that breaks off before a full line counts only for what it sent.
                             if (error && error != asio::error::eof) return;
                             // The read may deliver bytes beyond the newline, so the line is cut
                             // at line_length, which includes the newline. After an early end of
                             // stream there is no such length and everything received is taken.
                             const std::string_view line =
                                 error ? std::string_view(connection->received)
                                       : std::string_view(connection->received).substr(0, line_length);
                             answer(*connection, line);
                           });
  }

  void answer(Connection& connection, std::string_view line) {
    if (!is_valid_utf8(line)) {
      finish(std::unexpected("read failed: stream did not contain valid UTF-8"));
      return;
    }
    const CallbackQuery query = parse_callback_line(line);
    if (!query.has_query) return;  // closing the connection is the whole answer
    // An error wins over a token when the query carries both. The page is written before finish(),
    // and synchronously, so it has been handed over before the context stops.
    if (query.error) {
      write_page(connection, failure_page(*query.error));
      finish(std::unexpected(*query.error));
    } else if (query.token) {
      write_page(connection, success_page());
      finish(*query.token);
    } else {
      finish(std::unexpected("no token in callback"));
    }
  }

  static void write_page(Connection& connection, const std::string& page) {
    // A failed write is ignored: the token or error is already known and does not depend on the
    // browser showing the page.
    boost::system::error_code ignored;
    asio::write(connection.socket, asio::buffer(page), ignored);
    // The body ends where the connection does.
    connection.socket.shutdown(tcp::socket::shutdown_send, ignored);
  }

  // The outcome is stored first because run() looks at it once the context stops, and later
  // handlers return early when they see it. Without the stop, idle connections with open reads
  // would keep run() waiting until the time limit.
  void finish(Outcome outcome) {
    outcome_ = std::move(outcome);
    boost::system::error_code ignored;
    acceptor_.close(ignored);
    io_.stop();
  }

  asio::io_context& io_;
  tcp::acceptor& acceptor_;
  std::optional<Outcome> outcome_;
};

void sign_in_thread_main(std::string server, std::string provider, SignInListener listener,
                         std::promise<Outcome> channel) {
  // An exception leaving a thread's main function would end the whole process, so everything is
  // caught here.
  try {
    channel.set_value(sign_in_loopback(server, provider, listener));
  } catch (...) {
    // Dropping the channel unanswered is how the waiting command learns of it.
  }
}

}  // namespace

// The match is exact and case-sensitive: `github` gives `/auth/github`, `GitHub` gives nothing.
std::optional<std::string_view> sign_in_path(std::string_view provider) {
  for (const auto& entry : kProviders) {
    if (entry.name == provider) return entry.path;
  }
  return std::nullopt;
}

std::optional<size_t> find_http_marker(std::string_view request_line) {
  const size_t position = request_line.find(" HTTP");
  if (position == std::string_view::npos) return std::nullopt;
  return position;
}

// For `GET /cb?token=a&token=b HTTP/1.1` the question mark is at 7 and the marker at 23, so the
// query is the 15 characters between them and the later token, `b`, wins. A question mark after
// the marker does not count. Keys are compared undecoded; only values are decoded.
CallbackQuery parse_callback_line(std::string_view request_line) {
  CallbackQuery result;
  const size_t question = request_line.find('?');
  const size_t target_end = find_http_marker(request_line).value_or(request_line.size());
  if (question == std::string_view::npos || question >= target_end) return result;
  result.has_query = true;

  std::string_view query = request_line.substr(question + 1, target_end - question - 1);
  while (true) {
    const size_t amp = query.find('&');
    const std::string_view pair = query.substr(0, amp);
    const size_t equals = pair.find('=');
    const std::string_view key = pair.substr(0, equals);
    const std::string_view value = equals == std::string_view::npos ? std::string_view() : pair.substr(equals + 1);
    if (key == "token") {
      result.token = decode_query_value(value);
    } else if (key == "error") {
      result.error = decode_query_value(value);
    }
    // Must come before the advance: npos + 1 wraps to 0, which would remove nothing and repeat the
    // last pair forever.
    if (amp == std::string_view::npos) break;
    query.remove_prefix(amp + 1);
  }
  return result;
}

std::string success_page() {
  return fmt::format(
      "{}{}#16a34a'>&#10003; Signed in to Tovrel</h1><p>You can close this window and return to the "
      "app.</p></body></html>",
      kPageHead, kBodyStart);
}

// The error text comes out of the callback's query, so it is escaped before it goes into the
// markup.
std::string failure_page(std::string_view error) {
  return fmt::format(
      "{}{}#dc2626'>Authentication Failed</h1><p>{}</p><p style='color:#666'>You can close this "
      "window.</p></body></html>",
      kPageHead, kBodyStart, escape_html(error));
}

std::expected<std::string, std::string> sign_in_loopback(const std::string& server, const std::string& provider,
                                                         const SignInListener& listener) {
  // One thread runs this context, so the handlers never overlap and CallbackServer needs no lock.
  asio::io_context io(1);
  tcp::acceptor acceptor(io);
  boost::system::error_code error;
  const tcp::endpoint endpoint(asio::ip::address_v4::loopback(), listener.port);
  acceptor.open(endpoint.protocol(), error);
  // Address reuse has to be set before the bind to have an effect on it. Each step runs only if
  // the earlier ones succeeded, so `error` keeps the first failure.
  if (!error) acceptor.set_option(tcp::acceptor::reuse_address(true), error);
  if (!error) acceptor.bind(endpoint, error);
  if (!error) acceptor.listen(asio::socket_base::max_listen_connections, error);
  if (error)
    return std::unexpected(fmt::format("could not bind 127.0.0.1:{} ({})", listener.port, os_error_text(error)));

  const auto path = sign_in_path(provider);
  if (!path) return std::unexpected("unknown provider: " + provider);

  // The provider paths begin with a slash, so a server given with trailing ones would otherwise
  // yield `//login`.
  const std::string base = trim_trailing_slashes(server);
  const auto scheme = url_scheme(base);
  if (!scheme) return std::unexpected("invalid server address: " + scheme.error());
  if (*scheme != "http" && *scheme != "https") {
    return std::unexpected("invalid server address: only http and https are allowed");
  }

  const std::string url = fmt::format("{}{}?client=desktop", base, *path);
  // The port is already listening here, so a browser that calls back at once is queued until run()
  // accepts it.
  const auto opened = listener.open_url ? listener.open_url(url) : platform::open_with_default_handler(url);
  if (!opened) return std::unexpected("couldn't open browser: " + opened.error());

  return CallbackServer(io, acceptor).run(listener.give_up);
}

std::expected<std::string, std::string> sign_in(const std::string& server, const std::string& provider,
                                                const SignInListener& listener) {
  std::promise<Outcome> channel;
  // The future has to be taken before the promise moves into the thread.
  auto outcome = channel.get_future();
  try {
    std::thread(sign_in_thread_main, server, provider, listener, std::move(channel)).detach();
  } catch (const std::system_error& failure) {
    return std::unexpected(fmt::format("could not start the sign-in thread: {}", failure.what()));
  }
  try {
    // Blocks until the thread delivers; a promise destroyed without a value makes get() throw,
    // which becomes the error below.
    return outcome.get();
  } catch (const std::future_error&) {
    return std::unexpected("channel error: receiving on a closed channel");
  }
}

// Blocks for the whole sign-in, which is why the command table runs it as a task.
std::expected<std::string, std::string> oauth_login(framework::AppHandle&, const std::string& server,
                                                    const std::string& provider) {
  return sign_in(server, provider);
}

}  // namespace tovrel
