/*
 * Posts a small JSON body of machine facts to a configured server over libcurl, again and again,
 * and logs what goes wrong. A configuration, read from disk or just written there, goes to
 * restart_channel, which builds the HTTP client and the address once and spawns a coroutine on the
 * runtime's io context. The coroutine hands each blocking attempt to the blocking pool, waits for
 * it, then sleeps for the period. Client, address, token and extra fields sit in one shared
 * Heartbeat, which needs no lock because a channel's attempts never overlap.
 */
#include "control/channel/heartbeat.hpp"

#include <curl/curl.h>
#include <fmt/format.h>

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <memory>
#include <mutex>

#include "control/json_writer.hpp"
#include "control/run_blocking.hpp"
#include "platform/host.hpp"

namespace tovrel::control {
namespace {

namespace asio = boost::asio;

// The views point at string literals, so they stay valid after the call. A code outside the table,
// such as 306, gets the placeholder text.
std::string_view reason_phrase(long status) {
  switch (status) {
    case 100:
      return "Continue";
    case 101:
      return "Switching Protocols";
    case 102:
      return "Processing";
    case 103:
      return "Early Hints";
    case 200:
      return "OK";
    case 201:
      return "Created";
    case 202:
      return "Accepted";
    case 203:
      return "Non Authoritative Information";
    case 204:
      return "No Content";
    case 205:
      return "Reset Content";
    case 206:
      return "Partial Content";
    case 207:
      return "Multi-Status";
    case 208:
      return "Already Reported";
    case 226:
      return "IM Used";
    case 300:
      return "Multiple Choices";
    case 301:
      return "Moved Permanently";
    case 302:
      return "Found";
    case 303:
      return "See Other";
    case 304:
      return "Not Modified";
    case 305:
      return "Use Proxy";
    case 307:
      return "Temporary Redirect";
    case 308:
      return "Permanent Redirect";
    case 400:
      return "Bad Request";
    case 401:
      return "Unauthorized";
    case 402:
      return "Payment Required";
    case 403:
      return "Forbidden";
    case 404:
      return "Not Found";
    case 405:
      return "Method Not Allowed";
    case 406:
      return "Not Acceptable";
    case 407:
      return "Proxy Authentication Required";
    case 408:
      return "Request Timeout";
    case 409:
      return "Conflict";
    case 410:
      return "Gone";
    case 411:
      return "Length Required";
    case 412:
      return "Precondition Failed";
    case 413:
      return "Payload Too Large";
    case 414:
      return "URI Too Long";
    case 415:
      return "Unsupported Media Type";
    case 416:
      return "Range Not Satisfiable";
    case 417:
      return "Expectation Failed";
    case 418:
      return "I'm a teapot";
    case 421:
      return "Misdirected Request";
    case 422:
      return "Unprocessable Entity";
    case 423:
      return "Locked";
    case 424:
      return "Failed Dependency";
    case 426:
      return "Upgrade Required";
    case 428:
      return "Precondition Required";
    case 429:
      return "Too Many Requests";
    case 431:
      return "Request Header Fields Too Large";
    case 451:
      return "Unavailable For Legal Reasons";
    case 500:
      return "Internal Server Error";
    case 501:
      return "Not Implemented";
    case 502:
      return "Bad Gateway";
    case 503:
      return "Service Unavailable";
    case 504:
      return "Gateway Timeout";
    case 505:
      return "HTTP Version Not Supported";
    case 506:
      return "Variant Also Negotiates";
    case 507:
      return "Insufficient Storage";
    case 508:
      return "Loop Detected";
    case 510:
      return "Not Extended";
    case 511:
      return "Network Authentication Required";
    default:
      return "<unknown status code>";
  }
}

// Without a callback libcurl writes the body to standard output, and it treats a returned count
// other than the one offered as a write error. Claiming the full size drops the body and lets the
// transfer go on.
size_t discard_body(char*, size_t size, size_t count, void*) { return size * count; }

// One easy handle per channel, used by one attempt at a time.
class HeartbeatClient {
 public:
  // Global setup has to come before the first easy handle and runs once per process, even when
  // several channels start together. The constructor is private, so a client exists only with a
  // non-null handle.
  static std::expected<std::unique_ptr<HeartbeatClient>, std::string> create(std::chrono::milliseconds timeout) {
    static std::once_flag global;
    std::call_once(global, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
    CURL* handle = curl_easy_init();
    if (!handle) return std::unexpected("cannot create the HTTP client");
    return std::unique_ptr<HeartbeatClient>(new HeartbeatClient(handle, timeout));
  }
  ~HeartbeatClient() {
    // The handle refers to the header list without copying it, so the list is freed after the
    // handle.
    curl_easy_cleanup(handle_);
    curl_slist_free_all(headers_);
  }

  // The answer's status, or the transport failure's text.
  std::expected<long, std::string> post(const std::string& url, const std::string& token, const std::string& body) {
    // The buffer lives on this call's stack while the handle outlives the call, so it is detached
    // again once the transfer is over.
    char error[CURL_ERROR_SIZE] = {};
    curl_easy_setopt(handle_, CURLOPT_ERRORBUFFER, error);
    curl_easy_setopt(handle_, CURLOPT_URL, url.c_str());
    curl_easy_setopt(handle_, CURLOPT_XOAUTH2_BEARER, token.c_str());
    // libcurl keeps only the pointer here, so body must stay alive and unchanged until
    // curl_easy_perform returns. Setting it also makes the request a POST.
    curl_easy_setopt(handle_, CURLOPT_POSTFIELDS, body.data());
    curl_easy_setopt(handle_, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body.size()));
    const CURLcode result = curl_easy_perform(handle_);
    curl_easy_setopt(handle_, CURLOPT_ERRORBUFFER, nullptr);
    if (result != CURLE_OK) return std::unexpected(error[0] ? std::string(error) : curl_easy_strerror(result));
    // After redirects this is the last answer's status. HTTP errors such as 500 also get this far,
    // since libcurl does not count them as transfer failures by default.
    long status = 0;
    curl_easy_getinfo(handle_, CURLINFO_RESPONSE_CODE, &status);
    return status;
  }

 private:
  // Options set here persist across transfers, so post sets only what belongs to one attempt.
  HeartbeatClient(CURL* handle, std::chrono::milliseconds timeout) : handle_(handle) {
    headers_ = curl_slist_append(headers_, "Content-Type: application/json");
    headers_ = curl_slist_append(headers_, "Accept: */*");
    curl_easy_setopt(handle_, CURLOPT_HTTPHEADER, headers_);
    // Transfers run on pool threads, and libcurl's signal-based timeouts do not suit a process
    // with several threads.
    curl_easy_setopt(handle_, CURLOPT_NOSIGNAL, 1L);
    // Covers the whole transfer; a value of 0 would mean no limit at all.
    curl_easy_setopt(handle_, CURLOPT_TIMEOUT_MS, static_cast<long>(timeout.count()));
    // Only web addresses, also after a redirect; at most 10 redirects.
    curl_easy_setopt(handle_, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(handle_, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(handle_, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(handle_, CURLOPT_MAXREDIRS, 10L);
    // The bearer goes to the configured host only; a redirect elsewhere does not carry it.
    curl_easy_setopt(handle_, CURLOPT_HTTPAUTH, static_cast<long>(CURLAUTH_BEARER));
    curl_easy_setopt(handle_, CURLOPT_UNRESTRICTED_AUTH, 0L);
    curl_easy_setopt(handle_, CURLOPT_WRITEFUNCTION, discard_body);
  }

  CURL* handle_;
  curl_slist* headers_ = nullptr;
};

struct Heartbeat {
  std::unique_ptr<HeartbeatClient> client;
  std::string url;
  std::string token;
  std::optional<nlohmann::json> heartbeat_fields;
};

// Both kinds of failure are only logged, so the loop tries again after the next period. A 2xx
// answer logs nothing, while 404 gives "heartbeat -> 404 Not Found".
void send_heartbeat(Heartbeat& heartbeat, const LogSink& log) {
  const std::string body = write_compact(collect_machine_facts(heartbeat.heartbeat_fields));
  const auto status = heartbeat.client->post(heartbeat.url, heartbeat.token, body);
  if (!status) {
    log(fmt::format("[control channel] heartbeat err: {}", status.error()));
  } else if (*status < 200 || *status > 299) {
    log(fmt::format("[control channel] heartbeat -> {}", status_line(*status)));
  }
}

// Has no normal end: only an exception leaves it, and restart_channel's completion handler logs
// that. The shared pointer and options are taken by value because the coroutine outlives its
// caller's locals; runtime is a reference and must outlive the loop.
asio::awaitable<void> heartbeat_loop(framework::Runtime& runtime, std::shared_ptr<Heartbeat> heartbeat,
                                     ChannelOptions options) {
  asio::steady_timer timer(runtime.io());
  while (true) {
    // The attempt blocks (child-free, but network-bound): it runs on the blocking pool.
    auto attempt = [heartbeat, log = options.log] { send_heartbeat(*heartbeat, log); };
    co_await run_blocking(runtime.blocking_pool(), std::move(attempt));
    // Set only after the attempt has ended: with a 60 s period, an attempt that takes 20 s puts 80
    // s between two starts.
    timer.expires_after(options.period);
    co_await timer.async_wait(asio::use_awaitable);
  }
}

// "host//" becomes "host", so that heartbeat_url, which adds its own slash, does not produce a
// doubled one.
std::string trim_trailing_slashes(std::string server) {
  while (server.ends_with('/')) server.pop_back();
  return server;
}

}  // namespace

std::string status_line(long status) { return fmt::format("{} {}", status, reason_phrase(status)); }

// Letters, digits and - . _ ~ pass through; every other byte becomes % and two hex digits. "a b/c"
// gives "a%20b%2Fc", so a slash in the id cannot split the path. The server is used as given,
// without trimming.
std::string heartbeat_url(std::string_view server, std::string_view target_asset_id) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string url(server);
  url += "/api/assets/";
  for (char c : target_asset_id) {
    // A plain char may be signed; a byte such as 0xC3 would then shift to a negative index into
    // kHex.
    const auto byte = static_cast<unsigned char>(c);
    if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
        c == '_' || c == '~') {
      url += c;
    } else {
      url += '%';
      url += kHex[byte >> 4];
      url += kHex[byte & 0xf];
    }
  }
  url += "/heartbeat";
  return url;
}

nlohmann::json collect_machine_facts(const std::optional<nlohmann::json>& heartbeat_fields) {
  nlohmann::json facts = nlohmann::json::object();
  facts["hostname"] = platform::host_name();
  facts["uptime"] = platform::uptime_seconds();
  if (heartbeat_fields && heartbeat_fields->is_object()) {
    for (const auto& [key, value] : heartbeat_fields->items()) facts[key] = value;
  }
  return facts;
}

// Stops no earlier channel; each call adds a loop with its own client. "online" is logged before
// the first attempt, so it shows a started channel, not a reached server.
void restart_channel(framework::Runtime& runtime, ChannelConfig config, ChannelOptions options) {
  auto client = HeartbeatClient::create(options.request_timeout);
  if (!client) {
    options.log(fmt::format("[control channel] fatal: {}", client.error()));
    return;
  }
  const std::string server = trim_trailing_slashes(config.server_url);
  options.log(fmt::format("[control channel] online \u2014 server={}, asset={}", server, config.target_asset_id));
  auto heartbeat =
      std::make_shared<Heartbeat>(Heartbeat{std::move(*client), heartbeat_url(server, config.target_asset_id),
                                            std::move(config.user_token), std::move(config.heartbeat_fields)});
  // The completion handler needs its own copy, as options is moved into the coroutine by the same
  // call.
  auto log = options.log;
  asio::co_spawn(runtime.io(), heartbeat_loop(runtime, std::move(heartbeat), std::move(options)),
                 [log](std::exception_ptr failure) {
                   if (!failure) return;
                   // Rethrowing gives access to the message inside the exception_ptr; the second
                   // catch covers types not derived from std::exception.
                   try {
                     std::rethrow_exception(failure);
                   } catch (const std::exception& error) {
                     log(fmt::format("[control channel] fatal: {}", error.what()));
                   } catch (...) {
                     log("[control channel] fatal: the heartbeat task failed");
                   }
                 });
}

// The file is parsed inside the spawned task, which holds runtime by reference, so runtime must
// outlive it.
void start_channel(framework::Runtime& runtime, std::filesystem::path path, ChannelOptions options) {
  runtime.spawn([&runtime, path = std::move(path), options = std::move(options)]() mutable {
    auto parsed = parse_channel_config(path);
    if (std::holds_alternative<ChannelConfigMissing>(parsed)) {
      options.log(
          fmt::format("[control channel] no config at {} \u2014 skipping (drop a control.channel.json there to enable)",
                      path.string()));
    } else if (auto* invalid = std::get_if<ChannelConfigInvalid>(&parsed)) {
      options.log(fmt::format("[control channel] invalid config at {}: {}", path.string(), invalid->error));
    } else {
      restart_channel(runtime, std::get<ChannelConfig>(std::move(parsed)), std::move(options));
    }
  });
}

// The write happens before anything is spawned, so its error comes back to the caller. A failure
// to create the client comes later and shows up only in the log.
std::expected<void, std::string> apply_channel_config(framework::Runtime& runtime, const std::filesystem::path& path,
                                                      const ChannelConfig& config, ChannelOptions options) {
  if (auto written = write_channel_config(path, config); !written) return written;
  // config is captured as a copy, since the caller's object may be gone when the task runs.
  runtime.spawn([&runtime, config, options = std::move(options)]() mutable {
    restart_channel(runtime, std::move(config), std::move(options));
  });
  return {};
}

}  // namespace tovrel::control
