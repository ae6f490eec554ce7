#pragma once
// The application configuration that the framework reads: identity, window entries and
// plug-in settings, with the package information and icons that go with them.

#include <nlohmann/json.hpp>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "framework/assets.hpp"
#include "framework/semver.hpp"

namespace tovrel::framework {

struct WindowConfig {
  std::string label = "main";
  std::string url = "index.html";  // an address inside the application, or an absolute URL
  std::string title;
  int width = 800;
  int height = 600;
  bool create = true;  // opened by the framework at start
  bool drag_drop_enabled = true;
};

struct AppConfig {
  std::string product_name;
  std::string executable_name;
  std::string version;
  std::string identifier;
  std::string dev_url;
  std::string frontend_dist;
  std::vector<std::string> bundle_icons;
  std::vector<WindowConfig> windows;
  std::optional<std::string> content_security_policy;
  nlohmann::json plugins = nlohmann::json::object();  // plug-in name -> its settings
};

struct PackageInfo {
  std::string name;
  SemVer version;
  std::string crate_name;
  std::string authors;
  std::string description;
};

struct Icon {
  std::vector<uint8_t> rgba;
  uint32_t width = 0;
  uint32_t height = 0;
};

struct AccessControl;

// Everything the application is built from; made once at start-up.
struct Context {
  AppConfig config;
  PackageInfo package;
  std::shared_ptr<const AccessControl> access_control;
  Icon default_window_icon;
  std::optional<Icon> tray_icon;
  AssetTable assets;
};

}  // namespace tovrel::framework
