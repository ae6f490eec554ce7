#pragma once
// The host tools, each with its input decoder (from the command argument `input`), its body and
// its record writer. The bodies block: callers run them off the window's thread.

#include "host_tools/dir_tools.hpp"
#include "host_tools/exec.hpp"
#include "host_tools/file_tools.hpp"
#include "host_tools/host_info.hpp"
#include "host_tools/path_policy.hpp"
