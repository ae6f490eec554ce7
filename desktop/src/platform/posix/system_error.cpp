#include "platform/system_error.hpp"

#include <fmt/core.h>
#include <string.h>

namespace tovrel::platform {

std::string system_error_text(int code) {
  char buffer[256];
  // The GNU strerror_r may answer a static text instead of filling the buffer.
  const char* message = strerror_r(code, buffer, sizeof buffer);
  return fmt::format("{} (os error {})", message, code);
}

}  // namespace tovrel::platform
