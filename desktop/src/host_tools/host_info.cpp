/*
 * Collects a few facts about this computer and turns them into JSON. Text from the system passes
 * through utf8_lossy, since nlohmann::json by default throws when it serialises invalid UTF-8.
 */
#include "host_tools/host_info.hpp"

#include "base/utf8.hpp"
#include "platform/host.hpp"
#include "platform/paths.hpp"
#include "platform/unicode.hpp"

namespace tovrel::host_tools {

std::string read_host_name() {
  const std::string name = utf8_lossy(platform::trim_white_space(platform::host_name()));
  // A name of nothing but white space is empty after trimming and gets the fallback too.
  return name.empty() ? "this computer" : name;
}

std::string read_os_version() { return utf8_lossy(platform::trim_white_space(platform::os_version())); }

HostInfo host_info() {
  HostInfo info{.platform = "linux", .hostname = read_host_name(), .os_version = read_os_version(), .workdir = ""};
  // Without a profile folder, workdir stays empty.
  if (const auto profile = platform::profile_dir()) info.workdir = utf8_lossy(profile->native());
  return info;
}

nlohmann::ordered_json to_json(const HostInfo& info) {
  return {{"platform", info.platform},
          {"hostname", info.hostname},
          {"os_version", info.os_version},
          {"workdir", info.workdir}};
}

}  // namespace tovrel::host_tools
