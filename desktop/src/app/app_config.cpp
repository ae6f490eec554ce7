/*
 * Assembles the built-in settings into an AppConfig and wraps them, with package data, access
 * control, icon and assets, into the context the framework starts from. generated_context() calls
 * app_config() itself and checks the development address and the version before it fills the rest,
 * so a bad value throws and no half-built context is returned.
 */
#include "app/app_config.hpp"

#include <stdexcept>

#include "app/acl.hpp"

namespace tovrel {
namespace {

// Makes one flat, opaque dark grey square in memory, four bytes per pixel in the order red, green,
// blue, alpha: 16 * 16 * 4 = 1024 bytes, reserved up front so the loop does not reallocate.
framework::Icon default_window_icon() {
  framework::Icon icon{.rgba = {}, .width = 16, .height = 16};
  icon.rgba.reserve(16 * 16 * 4);
  for (int i = 0; i < 16 * 16; ++i) icon.rgba.insert(icon.rgba.end(), {0x2e, 0x2e, 0x30, 0xff});
  return icon;
}

}  // namespace

framework::AppConfig app_config() {
  framework::AppConfig config;
  config.product_name = "Tovrel";
  config.executable_name = "Tovrel";
  config.version = kVersion;
  config.identifier = kIdentifier;
  config.dev_url = "http://localhost:1420/";
  config.frontend_dist = "../dist";
  config.bundle_icons = {"icons/32x32.png", "icons/128x128.png", "icons/128x128@2x.png", "icons/icon.icns",
                         "icons/icon.ico"};
  config.windows = {framework::WindowConfig{
      .label = "main",
      .url = "index.html",
      .title = "Tovrel",
      .width = 1000,
      .height = 720,
      .create = false,
      .drag_drop_enabled = false,
  }};
  config.content_security_policy = std::nullopt;
  config.plugins = {
      {"updater",
       {
           {"dangerousInsecureTransportProtocol", true},
           {"endpoints", {std::string(TOVREL_SERVICE_URL) + kUpdatePath}},
           {"pubkey", TOVREL_UPDATE_PUBKEY},
           {"windows", {{"installMode", "quiet"}}},
       }},
  };
  return config;
}

framework::Context generated_context(const framework::AssetTable& assets) {
  framework::Context context;
  context.config = app_config();
  if (!context.config.dev_url.starts_with("http://") && !context.config.dev_url.starts_with("https://")) {
    throw std::runtime_error("invalid development address");
  }
  // The version text comes from the build, so it is parsed here and the parser's reason is passed
  // on in the exception.
  auto version = framework::SemVer::parse(context.config.version);
  if (!version) throw std::runtime_error("invalid package version: " + version.error());
  context.package = framework::PackageInfo{
      .name = "Tovrel", .version = *version, .crate_name = "desktop", .authors = "you", .description = "A Tovrel App"};
  context.access_control = make_access_control();
  context.default_window_icon = default_window_icon();
  context.tray_icon = std::nullopt;
  context.assets = assets;
  return context;
}

}  // namespace tovrel
