/*
 * Lets GIO launch the default application for the URL and copies its error text into a string
 * before the GError is freed.
 */
#include "platform/open_url.hpp"

#include <gio/gio.h>

namespace tovrel::platform {

std::expected<void, std::string> open_with_default_handler(const std::string& url) {
  GError* error = nullptr;
  if (g_app_info_launch_default_for_uri(url.c_str(), nullptr, &error)) return {};
  std::string message = error != nullptr ? error->message : "no application could open the address";
  g_clear_error(&error);
  return std::unexpected(std::move(message));
}

}  // namespace tovrel::platform
