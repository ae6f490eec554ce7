/*
 * Asks the kernel through sysinfo; failure or a negative value gives 0.
 */
#include <sys/sysinfo.h>

#include "platform/host.hpp"

namespace tovrel::platform {

uint64_t uptime_seconds() {
  struct sysinfo info;
  if (sysinfo(&info) != 0 || info.uptime < 0) return 0;
  return static_cast<uint64_t>(info.uptime);
}

}  // namespace tovrel::platform
