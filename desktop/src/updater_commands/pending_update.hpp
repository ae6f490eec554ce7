#pragma once

#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace tovrel {

// The update found by the last check and the verified bytes of its download, each behind its
// own lock. Lives as long as the application, under the framework's managed state.
struct PendingUpdate {
  struct Found {
    std::string version;
    std::string download_url;
    std::string signature;
  };
  struct Downloaded {
    std::string version;  // the version whose signature the bytes were verified against
    std::vector<uint8_t> bytes;
  };

  std::mutex update_lock;
  std::optional<Found> update;
  std::mutex bytes_lock;
  std::optional<Downloaded> bytes;
};

}  // namespace tovrel
