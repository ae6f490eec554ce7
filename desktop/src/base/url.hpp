#pragma once

#include <expected>
#include <string>

namespace tovrel {

// Parses an absolute URL (libcurl's URL API) and answers its scheme in lower case, or the
// parser's message when the text is no absolute URL.
std::expected<std::string, std::string> url_scheme(const std::string& url);

}  // namespace tovrel
