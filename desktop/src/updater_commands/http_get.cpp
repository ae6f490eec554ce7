/*
 * Performs one blocking GET through a fresh libcurl handle and returns the status and body, or an
 * error text. The body arrives in chunks at `collect`, which gathers them in a `Collected` on the
 * stack of `http_get` and stops the transfer at the byte limit. A completed exchange counts as a
 * reply whatever its HTTP status, so callers judge the status themselves and use `status_text` to
 * word it.
 */
#include "updater_commands/http_get.hpp"

#include <curl/curl.h>
#include <fmt/core.h>

#include <memory>
#include <mutex>
#include <string_view>

namespace tovrel {
namespace {

// `over_limit` tells a stop made by `collect` from other write errors, which libcurl reports with
// the same result code.
struct Collected {
  std::string body;
  size_t limit = 0;
  bool over_limit = false;
};

size_t collect(char* data, size_t size, size_t count, void* user) {
  auto* collected = static_cast<Collected*>(user);
  const size_t length = size * count;
  // Returning fewer bytes than offered makes libcurl abort. With a limit of 10 and 8 bytes held, a
  // chunk of 3 is refused whole, while a chunk of 2 still fits.
  if (collected->body.size() + length > collected->limit) {
    collected->over_limit = true;
    return 0;
  }
  collected->body.append(data, length);
  return length;
}

using CurlHandle = std::unique_ptr<CURL, decltype(&curl_easy_cleanup)>;
using HeaderList = std::unique_ptr<curl_slist, decltype(&curl_slist_free_all)>;

}  // namespace

std::string status_text(long status) {
  static constexpr std::pair<long, std::string_view> kReasons[] = {
      {200, "OK"},
      {204, "No Content"},
      {301, "Moved Permanently"},
      {302, "Found"},
      {304, "Not Modified"},
      {400, "Bad Request"},
      {401, "Unauthorized"},
      {403, "Forbidden"},
      {404, "Not Found"},
      {405, "Method Not Allowed"},
      {408, "Request Timeout"},
      {410, "Gone"},
      {429, "Too Many Requests"},
      {500, "Internal Server Error"},
      {502, "Bad Gateway"},
      {503, "Service Unavailable"},
      {504, "Gateway Timeout"},
  };
  for (const auto& [code, reason] : kReasons) {
    if (code == status) return fmt::format("{} {}", code, reason);
  }
  return fmt::format("{} <unknown status code>", status);
}

std::expected<HttpReply, std::string> http_get(const HttpGet& request) {
  static std::once_flag global_init;
  std::call_once(global_init, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });

  CurlHandle curl(curl_easy_init(), curl_easy_cleanup);
  if (!curl) return std::unexpected("cannot start an HTTP request");
  HeaderList headers(nullptr, curl_slist_free_all);
  for (const auto& [name, value] : request.headers) {
    curl_slist* appended = curl_slist_append(headers.get(), fmt::format("{}: {}", name, value).c_str());
    if (appended == nullptr) return std::unexpected("cannot start an HTTP request");
    // The append returns the head of the list, which for a non-empty list is the pointer already
    // owned. Without the release, the reset would free the list it is about to hold.
    headers.release();
    headers.reset(appended);
  }

  Collected collected{.body = {}, .limit = request.max_body_bytes};
  char error[CURL_ERROR_SIZE] = "";
  // The same list governs redirects, so an https address cannot lead to plain http unless
  // `allow_http` is set.
  const char* protocols = request.allow_http ? "http,https" : "https";
  CURL* handle = curl.get();
  curl_easy_setopt(handle, CURLOPT_URL, request.url.c_str());
  curl_easy_setopt(handle, CURLOPT_HTTPGET, 1L);
  curl_easy_setopt(handle, CURLOPT_PROTOCOLS_STR, protocols);
  curl_easy_setopt(handle, CURLOPT_REDIR_PROTOCOLS_STR, protocols);
  curl_easy_setopt(handle, CURLOPT_FOLLOWLOCATION, 1L);
  curl_easy_setopt(handle, CURLOPT_MAXREDIRS, 10L);
  // libcurl keeps this pointer without copying the list, so `headers` must live until the transfer
  // is over.
  curl_easy_setopt(handle, CURLOPT_HTTPHEADER, headers.get());
  curl_easy_setopt(handle, CURLOPT_USERAGENT, request.user_agent.c_str());
  curl_easy_setopt(handle, CURLOPT_ERRORBUFFER, error);
  curl_easy_setopt(handle, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(handle, CURLOPT_CONNECTTIMEOUT, 30L);
  // A stalled transfer ends; a slow but moving one may take as long as it needs.
  curl_easy_setopt(handle, CURLOPT_LOW_SPEED_LIMIT, 1L);
  curl_easy_setopt(handle, CURLOPT_LOW_SPEED_TIME, 60L);
  // This catches a length the server announces in advance; an answer without one is stopped by
  // `collect`.
  curl_easy_setopt(handle, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(request.max_body_bytes));
  curl_easy_setopt(handle, CURLOPT_WRITEFUNCTION, collect);
  curl_easy_setopt(handle, CURLOPT_WRITEDATA, &collected);

  const CURLcode result = curl_easy_perform(handle);
  // Tested before the general failure, because a stop by `collect` also gives a result other than
  // `CURLE_OK` and would be reported as a write error.
  if (collected.over_limit || result == CURLE_FILESIZE_EXCEEDED) {
    return std::unexpected(
        fmt::format("the answer from {} is larger than {} bytes", request.url, request.max_body_bytes));
  }
  if (result != CURLE_OK) {
    return std::unexpected(
        fmt::format("request to {} failed: {}", request.url, error[0] != '\0' ? error : curl_easy_strerror(result)));
  }
  HttpReply reply;
  curl_easy_getinfo(handle, CURLINFO_RESPONSE_CODE, &reply.status);
  reply.body = std::move(collected.body);
  return reply;
}

}  // namespace tovrel
