#pragma once
// Browser sign-in: the service's sign-in page opens in the system browser, which the service
// finally sends to a one-shot listener on this machine with the session token in the query.

#include <chrono>
#include <cstdint>
#include <expected>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "framework/app.hpp"

namespace tovrel {

inline constexpr uint16_t kSignInPort = 19285;
// An abandoned sign-in must not hold the port (and a thread) for the rest of the session.
inline constexpr std::chrono::minutes kSignInGiveUp{5};

using UrlOpener = std::function<std::expected<void, std::string>(const std::string& url)>;

struct SignInListener {
  uint16_t port = kSignInPort;
  std::chrono::steady_clock::duration give_up = kSignInGiveUp;
  UrlOpener open_url;  // empty: the desktop's default handler
};

// The path of the service's sign-in page for a provider, or none for an unknown provider.
std::optional<std::string_view> sign_in_path(std::string_view provider);

// Position of the first " HTTP" in a request line: where the request target ends.
std::optional<size_t> find_http_marker(std::string_view request_line);

// What the first line of a callback request carries.
struct CallbackQuery {
  bool has_query = false;
  std::optional<std::string> token;
  std::optional<std::string> error;
};
CallbackQuery parse_callback_line(std::string_view request_line);

// How much of one callback connection is read at most: a peer that never ends its line or its
// headers must not grow the host's memory.
inline constexpr size_t kMaxCallbackLine = 8 * 1024;
inline constexpr size_t kMaxCallbackHeaders = 16 * 1024;

// A callback request as far as it has arrived: its first line (line feed included) and its
// header lines (without line ends).
struct CallbackRequest {
  enum class State { incomplete, complete, too_large };
  State state = State::incomplete;
  std::string_view line;
  std::vector<std::string_view> headers;
};
// `ended`: the peer has closed its side, so what arrived is all there is.
CallbackRequest split_callback_request(std::string_view received, bool ended);

// Only the browser's own top-level navigation may end the attempt: a GET whose fetch metadata,
// when the browser sends it, says "navigate" and "document".
bool is_top_level_navigation(const CallbackRequest& request);

// The complete HTTP answers written to the browser.
std::string success_page();
std::string failure_page(std::string_view error);

// One attempt, blocking: bind, open the browser, wait for the callback. Gives the token or
// one error text.
std::expected<std::string, std::string> sign_in_loopback(const std::string& server, const std::string& provider,
                                                         const SignInListener& listener = {});

// Runs one attempt on a sign-in thread of its own and waits for its outcome.
std::expected<std::string, std::string> sign_in(const std::string& server, const std::string& provider,
                                                const SignInListener& listener = {});

// The `oauth_login` command: answers the session token.
std::expected<std::string, std::string> oauth_login(framework::AppHandle& app, const std::string& server,
                                                    const std::string& provider);

}  // namespace tovrel
