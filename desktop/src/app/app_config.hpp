#pragma once
// The application's built-in configuration and the generated context made from it.

#include "framework/config.hpp"

namespace tovrel {

inline constexpr const char* kIdentifier = "dev.tovrel.desktop";
inline constexpr const char* kVersion = TOVREL_VERSION;
inline constexpr const char* kUpdatePath = "/api/desktop/update/{{target}}/{{current_version}}";

framework::AppConfig app_config();

// Builds the configuration, package information, access control, icons and the asset table
// into one context. Throws when a built-in value does not parse.
framework::Context generated_context(const framework::AssetTable& assets);

}  // namespace tovrel
