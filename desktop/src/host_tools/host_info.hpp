#pragma once
// host_info: what the web client tells the service about this computer.

#include <nlohmann/json.hpp>

#include <string>

namespace tovrel::host_tools {

struct HostInfo {
  std::string platform;
  std::string hostname;
  std::string os_version;
  std::string workdir;
};

// Never fails: every fact has a fallback.
HostInfo host_info();
std::string read_host_name();
std::string read_os_version();

nlohmann::ordered_json to_json(const HostInfo& info);

}  // namespace tovrel::host_tools
