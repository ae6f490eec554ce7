#pragma once
// Process limits.

namespace tovrel::platform {

// Lifts the soft limit of open descriptors to the hard limit, so that many connections (or
// files) at once do not starve the rest of the process; failures leave the limit as it was.
void raise_open_file_limit();

}  // namespace tovrel::platform
