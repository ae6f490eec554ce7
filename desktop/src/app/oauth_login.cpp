/*
 * Signs the user in through the system browser and waits on a loopback port for the redirect that
 * carries the token. sign_in() starts a thread and blocks on its future; the thread runs
 * sign_in_loopback(), which binds the port, builds the address, opens the browser and hands over
 * to CallbackServer. The server collects bytes per connection, splits and judges them with the
 * free functions below, and stops at the first outcome or at the time limit. Its handlers share
 * outcome_ without a lock, because one thread runs the io_context.
 */
#include "app/oauth_login.hpp"

#include <fmt/core.h>

#include <algorithm>
#include <array>
#include <boost/asio/buffer.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/write.hpp>
#include <cctype>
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

// The order does not matter, as sign_in_path() searches by exact name. Each path starts with a
// slash, which is why the server address loses its trailing ones before the two are joined.
constexpr std::array<Provider, 6> kProviders{{
    {"apple", "/auth/apple/signin"},
    {"email", "/login"},
    {"microsoft", "/auth/microsoft/signin"},
    {"tovrel", "/auth/tovrel/signin"},
    {"github", "/auth/github"},
    {"google", "/auth/google/signin"},
}};

constexpr const char* kGiveUpText = "sign-in timed out: the browser did not call back";
// No length is given, so the browser reads the page until the sending side is shut down in
// write_page().
constexpr std::string_view kPageHead = "HTTP/1.1 200 OK\r\nContent-Type: text/html\r\n\r\n";
constexpr std::string_view kBodyStart =
    "<html><body style='font-family:system-ui;padding:40px;text-align:center'><h1 style='color:";

std::string os_error_text(const boost::system::error_code& error) { return platform::system_error_text(error.value()); }

// Both quote characters are escaped too, so the result fits into attribute values as well as text.
// For example, a<b becomes a&lt;b; working byte by byte leaves multi-byte UTF-8 sequences whole.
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

// Plus signs must turn into blanks before percent decoding, or an encoded plus would be lost:
// "a+b%2Bc" first becomes "a b%2Bc" and then "a b+c". The final step makes the result valid UTF-8
// whatever bytes were encoded.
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
  // Keeps references only, so the io_context and the acceptor must outlive the server.
  CallbackServer(asio::io_context& io, tcp::acceptor& acceptor) : io_(io), acceptor_(acceptor) {}

  // Something has to be pending before the io_context runs, since it returns at once when it has
  // no work. It then returns when finish() stops it or when the time is up; an empty outcome_
  // means the latter.
  Outcome run(std::chrono::steady_clock::duration give_up) {
    accept_next();
    io_.run_for(give_up);
    if (!outcome_) {
      return std::unexpected(kGiveUpText);
    }
    return std::move(*outcome_);
  }

 private:
  // Lives in a shared_ptr that each pending read captures, because the read writes into chunk
  // after the function that started it has returned. When the last handler lets go, the socket
  // closes.
  struct Connection {
    explicit Connection(tcp::socket s) : socket(std::move(s)) {}
    tcp::socket socket;
    std::string received;
    std::array<char, 4096> chunk;
  };

  void accept_next() {
    acceptor_.async_accept([this](const boost::system::error_code& error, tcp::socket socket) {
      // A handler may still come up after the attempt is decided; returning here keeps the first
      // outcome and accepts no more connections.
      if (outcome_) return;
      if (error) {
        finish(std::unexpected("accept failed: " + os_error_text(error)));
        return;
      }
      read_request(std::make_shared<Connection>(std::move(socket)));
      // The next accept is armed right after the first read is started, not after it finishes,
      // which is what lets several connections wait side by side.
      accept_next();
    });
  }

  // Reads the request line and the headers, no further than their caps, then judges them.
  void read_request(std::shared_ptr<Connection> connection) {
    connection->socket.async_read_some(
        asio::buffer(connection->chunk), [this, connection](const boost::system::error_code& error, size_t n) {
          if (outcome_) return;
          // On a failed read n is 0, so appending before the error check adds nothing.
          connection->received.append(connection->chunk.data(), n);
          // A connection that breaks off early counts only for what it sent.
          const bool ended = error == asio::error::eof;
          if (error && !ended) return;
          // Splits everything received so far from the start after each read. The result holds
          // views into received, so it must not be used once another append has changed that
          // string.
          const CallbackRequest request = split_callback_request(connection->received, ended);
          switch (request.state) {
            case CallbackRequest::State::incomplete:
              // Reading again keeps the same connection object alive through the new handler. The
              // size caps in split_callback_request() bound how long this can go on.
              read_request(connection);
              return;
            case CallbackRequest::State::too_large:
              refuse(*connection);
              return;
            case CallbackRequest::State::complete:
              if (request.line.empty()) return;  // nothing asked, nothing answered
              if (!is_top_level_navigation(request)) {
                refuse(*connection);
                return;
              }
              answer(*connection, request.line);
          }
        });
  }

  // Anything but the browser's own navigation (an image, a script's fetch, a form post from
  // some other page) must neither sign in nor end the attempt.
  static void refuse(Connection& connection) {
    // The stated length matches the body: "Bad" 3, blank 1, "Request" 7, together 11 bytes. The
    // server keeps listening after this answer.
    write_page(connection,
               "HTTP/1.1 400 Bad Request\r\nContent-Type: text/plain\r\nContent-Length: 11\r\nConnection: "
               "close\r\n\r\nBad Request");
  }

  // Ends the attempt in all cases but one: a line without a query returns quietly and the server
  // waits on.
  void answer(Connection& connection, std::string_view line) {
    if (!is_valid_utf8(line)) {
      finish(std::unexpected("read failed: stream did not contain valid UTF-8"));
      return;
    }
    const CallbackQuery query = parse_callback_line(line);
    if (!query.has_query) return;  // closing the connection is the whole answer
    // An error outranks a token when the query carries both. The page is written before finish()
    // so that the browser gets its answer before the caller goes on.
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

  // Writes synchronously and ignores failures, because the sign-in result holds even if the
  // browser has gone away before reading the page.
  static void write_page(Connection& connection, std::string_view page) {
    boost::system::error_code ignored;
    asio::write(connection.socket, asio::buffer(page), ignored);
    // The body ends where the connection does.
    connection.socket.shutdown(tcp::socket::shutdown_send, ignored);
  }

  // The outcome is stored before the io_context is stopped, since run() reads it as soon as
  // run_for() returns.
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

// Takes its own copies because the thread is detached. If an exception skips set_value(),
// destroying the promise makes the waiting get() throw a future_error, which sign_in() turns into
// text.
void sign_in_thread_main(std::string server, std::string provider, SignInListener listener,
                         std::promise<Outcome> channel) {
  try {
    channel.set_value(sign_in_loopback(server, provider, listener));
  } catch (...) {
    // Dropping the channel unanswered is how the waiting command learns of it.
  }
}

}  // namespace

std::optional<std::string_view> sign_in_path(std::string_view provider) {
  for (const auto& entry : kProviders) {
    if (entry.name == provider) return entry.path;
  }
  return std::nullopt;
}

// Finds the first " HTTP" in the line; the offset is where the request target ends.
std::optional<size_t> find_http_marker(std::string_view request_line) {
  const size_t position = request_line.find(" HTTP");
  if (position == std::string_view::npos) return std::nullopt;
  return position;
}

// Returns with the state at its initial value while more bytes are needed. A finished peer (ended)
// makes a partial request count as complete, but going over a cap is tested first and wins.
CallbackRequest split_callback_request(std::string_view received, bool ended) {
  CallbackRequest request;
  const size_t line_end = received.find('\n');
  if (line_end == std::string_view::npos) {
    if (received.size() > kMaxCallbackLine) {
      request.state = CallbackRequest::State::too_large;
    } else if (ended) {
      request.state = CallbackRequest::State::complete;
      request.line = received;
    }
    return request;
  }
  // The newline counts towards the cap, so a line of exactly kMaxCallbackLine bytes including it
  // is still accepted.
  if (line_end + 1 > kMaxCallbackLine) {
    request.state = CallbackRequest::State::too_large;
    return request;
  }
  request.line = received.substr(0, line_end + 1);
  std::string_view rest = received.substr(line_end + 1);
  size_t header_bytes = 0;
  while (true) {
    const size_t end = rest.find('\n');
    if (end == std::string_view::npos) {
      if (header_bytes + rest.size() > kMaxCallbackHeaders) {
        request.state = CallbackRequest::State::too_large;
      } else if (ended) {
        request.state = CallbackRequest::State::complete;  // the headers as far as they came
      }
      return request;
    }
    // Counts header bytes with their line ends: "A: b\r\n" adds 6. The blank closing line is
    // counted as well, before it is recognised below.
    header_bytes += end + 1;
    if (header_bytes > kMaxCallbackHeaders) {
      request.state = CallbackRequest::State::too_large;
      return request;
    }
    std::string_view header = rest.substr(0, end);
    rest.remove_prefix(end + 1);
    if (header.ends_with('\r')) header.remove_suffix(1);
    // A blank line closes the headers, and anything behind it, such as a body, is left unread
    // here.
    if (header.empty()) {
      request.state = CallbackRequest::State::complete;
      return request;
    }
    request.headers.push_back(header);
  }
}

// Absent Sec-Fetch headers do not count against a request, so a browser that sends none still gets
// through; one that is present must name a document navigation. Names and values are compared
// without regard to case.
bool is_top_level_navigation(const CallbackRequest& request) {
  if (!request.line.starts_with("GET ")) return false;
  const auto iequals = [](std::string_view a, std::string_view b) {
    return std::ranges::equal(a, b, [](char x, char y) {
      return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
    });
  };
  for (const std::string_view header : request.headers) {
    const size_t colon = header.find(':');
    if (colon == std::string_view::npos) continue;
    const std::string_view name = header.substr(0, colon);
    std::string_view value = header.substr(colon + 1);
    while (!value.empty() && (value.front() == ' ' || value.front() == '\t')) value.remove_prefix(1);
    while (!value.empty() && (value.back() == ' ' || value.back() == '\t')) value.remove_suffix(1);
    if (iequals(name, "Sec-Fetch-Mode") && !iequals(value, "navigate")) return false;
    if (iequals(name, "Sec-Fetch-Dest") && !iequals(value, "document")) return false;
  }
  return true;
}

// For "GET /?token=a%20b&x=1 HTTP/1.1" the query is "token=a%20b&x=1" and the token becomes "a b".
// Unknown keys are skipped, keys are compared undecoded, and the last value wins when a key
// repeats.
CallbackQuery parse_callback_line(std::string_view request_line) {
  CallbackQuery result;
  const size_t question = request_line.find('?');
  const size_t target_end = find_http_marker(request_line).value_or(request_line.size());
  // A question mark behind the protocol marker is not part of the target and does not make a
  // query.
  if (question == std::string_view::npos || question >= target_end) return result;
  result.has_query = true;

  std::string_view query = request_line.substr(question + 1, target_end - question - 1);
  while (true) {
    const size_t amp = query.find('&');
    // Without an ampersand amp is npos, and substr then takes the whole rest; the key below relies
    // on the same behaviour when there is no equals sign. So a bare "token" gives a token that is
    // present but empty.
    const std::string_view pair = query.substr(0, amp);
    const size_t equals = pair.find('=');
    const std::string_view key = pair.substr(0, equals);
    const std::string_view value = equals == std::string_view::npos ? std::string_view() : pair.substr(equals + 1);
    if (key == "token") {
      result.token = decode_query_value(value);
    } else if (key == "error") {
      result.error = decode_query_value(value);
    }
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

// The error text comes out of the request, so it is escaped before it goes into the page;
// sign_in_loopback()'s caller gets it unescaped.
std::string failure_page(std::string_view error) {
  return fmt::format(
      "{}{}#dc2626'>Authentication Failed</h1><p>{}</p><p style='color:#666'>You can close this "
      "window.</p></body></html>",
      kPageHead, kBodyStart, escape_html(error));
}

std::expected<std::string, std::string> sign_in_loopback(const std::string& server, const std::string& provider,
                                                         const SignInListener& listener) {
  // Declared before the acceptor so that it is destroyed after it.
  asio::io_context io(1);
  tcp::acceptor acceptor(io);
  boost::system::error_code error;
  const tcp::endpoint endpoint(asio::ip::address_v4::loopback(), listener.port);
  // Each step runs only if the ones before it succeeded, so error keeps the first failure.
  // Listening starts before the browser is opened, so a quick callback waits in the queue instead
  // of being refused.
  acceptor.open(endpoint.protocol(), error);
  if (!error) acceptor.set_option(tcp::acceptor::reuse_address(true), error);
  if (!error) acceptor.bind(endpoint, error);
  if (!error) acceptor.listen(asio::socket_base::max_listen_connections, error);
  if (error)
    return std::unexpected(fmt::format("could not bind 127.0.0.1:{} ({})", listener.port, os_error_text(error)));

  const auto path = sign_in_path(provider);
  if (!path) return std::unexpected("unknown provider: " + provider);

  const std::string base = trim_trailing_slashes(server);
  const auto scheme = url_scheme(base);
  if (!scheme) return std::unexpected("invalid server address: " + scheme.error());
  if (*scheme != "http" && *scheme != "https") {
    return std::unexpected("invalid server address: only http and https are allowed");
  }

  const std::string url = fmt::format("{}{}?client=desktop", base, *path);
  // A listener may bring its own opener; without one the system's default handler is used. A
  // failure ends the attempt at once instead of waiting for the time limit.
  const auto opened = listener.open_url ? listener.open_url(url) : platform::open_with_default_handler(url);
  if (!opened) return std::unexpected("couldn't open browser: " + opened.error());

  return CallbackServer(io, acceptor).run(listener.give_up);
}

// Blocks its caller until the thread reports, so it belongs on a thread that may wait; the
// dispatcher runs it as a task.
std::expected<std::string, std::string> sign_in(const std::string& server, const std::string& provider,
                                                const SignInListener& listener) {
  std::promise<Outcome> channel;
  auto outcome = channel.get_future();
  try {
    std::thread(sign_in_thread_main, server, provider, listener, std::move(channel)).detach();
  } catch (const std::system_error& failure) {
    return std::unexpected(fmt::format("could not start the sign-in thread: {}", failure.what()));
  }
  try {
    return outcome.get();
  } catch (const std::future_error&) {
    return std::unexpected("channel error: receiving on a closed channel");
  }
}

std::expected<std::string, std::string> oauth_login(framework::AppHandle&, const std::string& server,
                                                    const std::string& provider) {
  return sign_in(server, provider);
}

}  // namespace tovrel
