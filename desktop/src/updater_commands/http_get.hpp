#pragma once
// The updater's HTTP client: one GET, the body collected in memory up to a limit.

#include <cstddef>
#include <expected>
#include <string>
#include <utility>
#include <vector>

namespace tovrel {

struct HttpGet {
  std::string url;
  std::vector<std::pair<std::string, std::string>> headers;
  std::string user_agent;
  size_t max_body_bytes = 0;
  bool allow_http = false;  // plain http besides https, also for redirects
};

struct HttpReply {
  long status = 0;
  std::string body;
};

std::expected<HttpReply, std::string> http_get(const HttpGet& request);

// "404 Not Found": the code and its standard reason phrase.
std::string status_text(long status);

}  // namespace tovrel
