#pragma once

#include <string>

namespace tovrel::platform {

// The system's message for an error code, followed by " (os error N)".
std::string system_error_text(int code);

}  // namespace tovrel::platform
