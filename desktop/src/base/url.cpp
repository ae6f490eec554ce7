/*
 * Lets libcurl parse the text and copies out the scheme, passing on the parser's own message when
 * either step fails.
 */
#include "base/url.hpp"

#include <curl/curl.h>

#include <memory>

namespace tovrel {

std::expected<std::string, std::string> url_scheme(const std::string& url) {
  const std::unique_ptr<CURLU, decltype(&curl_url_cleanup)> handle(curl_url(), curl_url_cleanup);
  if (!handle) return std::unexpected("out of memory");
  if (const CURLUcode code = curl_url_set(handle.get(), CURLUPART_URL, url.c_str(), 0); code != CURLUE_OK) {
    return std::unexpected(curl_url_strerror(code));
  }
  char* scheme = nullptr;
  if (const CURLUcode code = curl_url_get(handle.get(), CURLUPART_SCHEME, &scheme, 0); code != CURLUE_OK) {
    return std::unexpected(curl_url_strerror(code));
  }
  // libcurl allocated this string for the caller, so it is copied and then released with
  // curl_free.
  std::string result(scheme);
  curl_free(scheme);
  return result;
}

}  // namespace tovrel
