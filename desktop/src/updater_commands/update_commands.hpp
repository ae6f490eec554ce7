#pragma once
// The update commands: check the feed, download and verify the package, install it.

#include <expected>
#include <optional>
#include <string>

#include "framework/app.hpp"
#include "updater_commands/pending_update.hpp"
#include "updater_commands/update_feed.hpp"

namespace tovrel {

// The answer of `update_check` when there is an update; keys in this order.
struct UpdateInfo {
  std::string version;
  std::string current_version;
  std::optional<std::string> body;
  std::optional<std::string> date;

  bool operator==(const UpdateInfo&) const = default;
};

template <class Json>
void to_json(Json& out, const UpdateInfo& info) {
  const auto or_null = [](const std::optional<std::string>& text) { return text ? Json(*text) : Json(nullptr); };
  out = Json::object();
  out["version"] = info.version;
  out["current_version"] = info.current_version;
  out["body"] = or_null(info.body);
  out["date"] = or_null(info.date);
}

// Asks the feed (TOVREL_UPDATE_ENDPOINT replacing the configured endpoints) and remembers what
// it offers; any earlier download is dropped. Nothing when there is no newer version.
std::expected<std::optional<UpdateInfo>, std::string> update_check(PendingUpdate& pending, UpdaterSettings settings);
std::expected<std::optional<UpdateInfo>, std::string> update_check(framework::AppHandle& app);

// Downloads and verifies the checked update's package and keeps its bytes; answers their count.
std::expected<size_t, std::string> update_download(PendingUpdate& pending, const UpdaterSettings& settings);
std::expected<size_t, std::string> update_download(framework::AppHandle& app);

// Puts the downloaded package in place of the executable and arranges for it to start once
// this process has exited.
std::expected<void, std::string> update_install(PendingUpdate& pending);
// The same, then ends the application with exit code 0. Success is never answered: the
// process is ending.
std::expected<void, std::string> update_install(framework::AppHandle& app);

}  // namespace tovrel
