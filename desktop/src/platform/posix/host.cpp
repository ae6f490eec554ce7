/*
 * Builds the computer's name and system description from the C library and os-release. Each source
 * may fail, leaving its part out.
 */
#include "platform/host.hpp"

#include <limits.h>
#include <sys/utsname.h>
#include <unistd.h>

#include <fstream>
#include <string_view>

namespace tovrel::platform {
namespace {

// PRETTY_NAME of os-release, its quotes taken off.
std::string distribution_name() {
  // The first file with the key wins; one that cannot be opened simply yields no lines.
  for (const char* file : {"/etc/os-release", "/usr/lib/os-release"}) {
    std::ifstream in(file);
    std::string line;
    while (std::getline(in, line)) {
      constexpr std::string_view key = "PRETTY_NAME=";
      if (!line.starts_with(key)) continue;
      std::string value = line.substr(key.size());
      // Quotes go only as a matching pair, and the size check keeps a lone quote from counting as
      // both ends.
      if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front()) {
        value = value.substr(1, value.size() - 2);
      }
      return value;
    }
  }
  return "";
}

}  // namespace

std::string host_name() {
  // The spare zero byte keeps the name terminated even at full length.
  char name[HOST_NAME_MAX + 1] = {};
  if (gethostname(name, sizeof name - 1) == 0 && name[0] != '\0') return name;
  struct utsname system;
  if (uname(&system) == 0) return system.nodename;
  return "";
}

std::string os_version() {
  std::string version = distribution_name();
  struct utsname system;
  if (uname(&system) == 0) {
    if (!version.empty()) version += ", ";
    version += std::string(system.sysname) + " " + system.release;
  }
  return version;
}

}  // namespace tovrel::platform
