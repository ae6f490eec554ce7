#pragma once

#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace tovrel {

// An update offered by the feed, as the last successful check found it.
struct UpdateRecord {
  std::string version;  // as the feed gave it
  std::string current_version;
  std::optional<std::string> body;  // release notes
  std::optional<std::string> date;  // publication date-time in its display text form
  std::string download_url;
  std::string signature;                                     // Base64 of the minisign signature file
  std::vector<std::pair<std::string, std::string>> headers;  // sent along with the download
};

// Package bytes that passed verification, with the update they were verified for: a check that
// ends during a download must not leave one update's bytes beside another update's record.
struct DownloadedPackage {
  std::string version;
  std::string signature;
  std::string bytes;

  bool belongs_to(const UpdateRecord& update) const {
    return version == update.version && signature == update.signature;
  }
};

// The host's update state: the update found by the last check and the verified bytes of its
// download, each behind its own lock. The locks are held only for a copy, swap or take, never
// both at once. Lives as long as the application, under the framework's managed state.
class PendingUpdate {
 public:
  // Tests install into a copy; the application replaces its own executable (empty path).
  explicit PendingUpdate(std::filesystem::path install_target = {}) : install_target_(std::move(install_target)) {}

  std::optional<UpdateRecord> update() const {
    std::lock_guard lock(update_lock_);
    return update_;
  }
  void set_update(std::optional<UpdateRecord> update) {
    std::lock_guard lock(update_lock_);
    update_ = std::move(update);
  }

  void store_package(DownloadedPackage package) {
    std::lock_guard lock(bytes_lock_);
    package_ = std::move(package);
  }
  void drop_package() {
    std::optional<DownloadedPackage> dropped;
    std::lock_guard lock(bytes_lock_);
    package_.swap(dropped);
  }
  std::optional<DownloadedPackage> take_package() {
    std::lock_guard lock(bytes_lock_);
    return std::exchange(package_, std::nullopt);
  }
  bool has_package() const {
    std::lock_guard lock(bytes_lock_);
    return package_.has_value();
  }

  const std::filesystem::path& install_target() const { return install_target_; }

 private:
  mutable std::mutex update_lock_;
  std::optional<UpdateRecord> update_;
  mutable std::mutex bytes_lock_;
  std::optional<DownloadedPackage> package_;
  const std::filesystem::path install_target_;
};

}  // namespace tovrel
