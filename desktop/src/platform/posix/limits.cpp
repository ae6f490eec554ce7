/*
 * Copies the hard limit into the soft one, which needs no privilege; equal limits are left alone.
 */
#include "platform/limits.hpp"

#include <sys/resource.h>

namespace tovrel::platform {

void raise_open_file_limit() {
  rlimit limit;
  if (getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur >= limit.rlim_max) return;
  limit.rlim_cur = limit.rlim_max;
  setrlimit(RLIMIT_NOFILE, &limit);
}

}  // namespace tovrel::platform
