/*
 * Carries out an update as three separate commands that share a `PendingUpdate`. The check stores
 * the offered record, the download stores verified bytes labelled with that record's version and
 * signature, and the install takes both and replaces the executable. A download without a record,
 * or an install without matching bytes, fails with a fixed text. The overloads taking an
 * `AppHandle` fetch the shared state and settings, then call the others.
 */
#include "updater_commands/update_commands.hpp"

#include "platform/paths.hpp"
#include "platform/self_update.hpp"

namespace tovrel {
namespace {

constexpr const char* kNoUpdateChecked = "no update checked";
constexpr const char* kNoUpdateDownloaded = "no update downloaded";
constexpr const char* kNoUpdateKey = "this build has no update key";

std::expected<std::shared_ptr<PendingUpdate>, std::string> pending_update(framework::AppHandle& app) {
  auto pending = app.state<PendingUpdate>();
  if (!pending) return std::unexpected("the update state is not managed");
  return pending;
}

}  // namespace

// `settings` is taken by value because the endpoint override writes into it. A failed check
// returns before touching `pending`, so an earlier record and download stay usable.
std::expected<std::optional<UpdateInfo>, std::string> update_check(PendingUpdate& pending, UpdaterSettings settings) {
  if (settings.pubkey.empty()) return std::unexpected(kNoUpdateKey);
  if (auto overridden = apply_endpoint_override(settings); !overridden) return std::unexpected(overridden.error());
  auto update = fetch_update(settings);
  if (!update) return std::unexpected(update.error());

  std::optional<UpdateInfo> info;
  if (*update) {
    const UpdateRecord& found = **update;
    info = UpdateInfo{
        .version = found.version, .current_version = found.current_version, .body = found.body, .date = found.date};
  }
  // `info` is copied out before this move empties the record. Storing an empty result matters too:
  // it clears an update that is no longer offered.
  pending.set_update(std::move(*update));
  pending.drop_package();
  return info;
}

std::expected<std::optional<UpdateInfo>, std::string> update_check(framework::AppHandle& app) {
  auto pending = pending_update(app);
  if (!pending) return std::unexpected(pending.error());
  return update_check(**pending, updater_settings(app.context()));
}

std::expected<size_t, std::string> update_download(PendingUpdate& pending, const UpdaterSettings& settings) {
  if (settings.pubkey.empty()) return std::unexpected(kNoUpdateKey);
  // This is a copy, so no lock is held during the download and a check may replace the record
  // meanwhile. The labels stored with the bytes let the install notice that.
  const auto update = pending.update();
  if (!update) return std::unexpected(kNoUpdateChecked);
  auto bytes = download_verified_package(*update, settings);
  if (!bytes) return std::unexpected(bytes.error());
  const size_t size = bytes->size();
  pending.store_package({.version = update->version, .signature = update->signature, .bytes = std::move(*bytes)});
  return size;
}

std::expected<size_t, std::string> update_download(framework::AppHandle& app) {
  auto pending = pending_update(app);
  if (!pending) return std::unexpected(pending.error());
  return update_download(**pending, updater_settings(app.context()));
}

std::expected<void, std::string> update_install(PendingUpdate& pending) {
  const auto update = pending.update();
  // Taking the package empties the slot even when a later step fails, so another attempt needs a
  // new download.
  const auto package = pending.take_package();
  if (!update || !package || !package->belongs_to(*update)) return std::unexpected(kNoUpdateDownloaded);

  std::filesystem::path target = pending.install_target();
  if (target.empty()) {
    const auto running = platform::current_executable();
    if (!running) return std::unexpected("cannot find the running executable");
    target = *running;
  }
  // The launch is arranged only once the new file is in place. If the launch then fails, the
  // executable has already been replaced.
  if (auto replaced = platform::replace_executable(target, package->bytes); !replaced) return replaced;
  return platform::launch_after_exit(target);
}

std::expected<void, std::string> update_install(framework::AppHandle& app) {
  if (updater_settings(app.context()).pubkey.empty()) return std::unexpected(kNoUpdateKey);
  auto pending = pending_update(app);
  if (!pending) return std::unexpected(pending.error());
  if (auto installed = update_install(**pending); !installed) return installed;
  // The new program waits for this process to end, so exiting completes the update; after a
  // failure the application keeps running.
  app.exit(0);
  return {};
}

}  // namespace tovrel
