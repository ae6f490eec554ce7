#pragma once
// The access-control list: which commands the page may call, from which window and origin.
// Fixed when the program is built; nothing changes it at run time.

#include <array>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "framework/access_control.hpp"

namespace tovrel {

// Addresses the opener plug-in may hand to the system's default handler.
inline constexpr std::array<std::string_view, 4> kOpenerUrlScope = {"mailto:*", "tel:*", "http://*", "https://*"};

// The window whose top-level page may call commands.
inline constexpr std::string_view kGrantedWindow = "main";

// True when the address belongs to the application's own origin (the embedded assets).
bool is_local_origin(std::string_view url);

class AccessControlList final : public framework::AccessControl {
 public:
  AccessControlList();

  // Every call must come from the top frame of window "main" on the local origin. The host's
  // own commands need nothing more; a plug-in command must also be granted.
  bool allows(const framework::InvokeOrigin& origin, std::string_view command,
              const nlohmann::json& args) const override;

  // The granted plug-in commands, "plugin:{plugin}|{command}", sorted.
  std::vector<std::string> granted_commands() const;

 private:
  std::unordered_set<std::string> granted_;
};

std::shared_ptr<const framework::AccessControl> make_access_control();

}  // namespace tovrel
