/*
 * Writes line and break from one buffer, so lines of different threads stay whole.
 */
#include "control/log.hpp"

#include <cstdio>
#include <string>

namespace tovrel::control {

void log_to_stderr(std::string_view line) {
  std::string text(line);
  text += '\n';
  std::fwrite(text.data(), 1, text.size(), stderr);
  std::fflush(stderr);
}

}  // namespace tovrel::control
