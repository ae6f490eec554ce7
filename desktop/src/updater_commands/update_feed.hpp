#pragma once
// The update feed: the updater's settings, the feed's address, its answer and the package
// download with its signature check.

#include <cstddef>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "framework/config.hpp"
#include "updater_commands/pending_update.hpp"

namespace tovrel {

// The words put in place of "{{target}}", "{{arch}}" and "{{bundle_type}}" in an endpoint.
inline constexpr std::string_view kUpdateTarget = "linux";
inline constexpr std::string_view kUpdateArch = "x86_64";
inline constexpr std::string_view kUpdateBundleType = "executable";

inline constexpr size_t kMaxFeedBytes = 1024 * 1024;
inline constexpr size_t kMaxPackageBytes = 512 * 1024 * 1024;

struct UpdaterSettings {
  std::vector<std::string> endpoints;
  std::string pubkey;  // Base64 of the minisign public key's text form
  bool allow_http = false;
  std::string current_version;
};

// The settings stored under "updater" among the plug-in settings, with the running version.
UpdaterSettings updater_settings(const framework::Context& context);

// Replaces the endpoint list with TOVREL_UPDATE_ENDPOINT when that is set (and valid UTF-8).
std::expected<void, std::string> apply_endpoint_override(UpdaterSettings& settings);

// Checks that every endpoint is an address the updater may ask.
std::expected<void, std::string> check_endpoints(const UpdaterSettings& settings);

// The endpoint with its placeholders (also percent-encoded) replaced.
std::string endpoint_url(std::string_view endpoint, const UpdaterSettings& settings);

// "2026-07-15T09:30:00.25+02:00" -> "2026-07-15 9:30:00.25 +02:00:00": the feed's own date,
// time and offset, not converted.
std::expected<std::string, std::string> feed_date_text(std::string_view rfc3339);

// Asks the feed; nothing when it offers no version newer than the running one.
std::expected<std::optional<UpdateRecord>, std::string> fetch_update(const UpdaterSettings& settings);

// Downloads the update's package and answers its bytes once the signature has been verified
// against the configured key.
std::expected<std::string, std::string> download_verified_package(const UpdateRecord& update,
                                                                  const UpdaterSettings& settings);

}  // namespace tovrel
