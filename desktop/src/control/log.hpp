#pragma once
// Diagnostic lines of the control subsystem. Servers and channels take a sink so tests can read
// what they would print; the program's sink writes each line to standard error.

#include <functional>
#include <string_view>

namespace tovrel::control {

using LogSink = std::function<void(std::string_view line)>;

// Writes the line and a line break to standard error in one write.
void log_to_stderr(std::string_view line);

}  // namespace tovrel::control
