#pragma once

#include <string_view>

#include "framework/invoke.hpp"

namespace tovrel::framework {

// Decides which commands a page may call; checked by the framework before any plug-in or the
// command handler sees the call.
struct AccessControl {
  virtual ~AccessControl() = default;
  // `command` is the name as sent ("host_info", "plugin:opener|open_url").
  virtual bool allows(const InvokeOrigin& origin, std::string_view command, const nlohmann::json& args) const = 0;
};

}  // namespace tovrel::framework
