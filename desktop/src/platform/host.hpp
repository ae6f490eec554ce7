#pragma once
// Facts about this computer.

#include <cstdint>
#include <string>

namespace tovrel::platform {

// The computer's name; "" when the system does not tell it.
std::string host_name();
// The system's own description with its version ("Debian GNU/Linux 12 (bookworm), Linux 6.1.0");
// "" when nothing can be read.
std::string os_version();
// Whole seconds since the system started; 0 when the system does not tell it.
uint64_t uptime_seconds();

}  // namespace tovrel::platform
