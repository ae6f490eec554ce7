#pragma once

#include <expected>
#include <string>

namespace tovrel::platform {

// Hands a URL to the desktop's default handler for its scheme, the way a file manager would;
// no shell ever sees the text. Fails when no handler could be launched.
std::expected<void, std::string> open_with_default_handler(const std::string& url);

}  // namespace tovrel::platform
