#pragma once
// Collects diagnostic lines handed to a log sink and lets a test wait for them.

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace tovrel::test {

class LogLines {
 public:
  std::function<void(std::string_view)> sink() {
    return [this](std::string_view line) {
      std::lock_guard lock(mutex_);
      lines_.emplace_back(line);
      changed_.notify_all();
    };
  }

  // Waits until `count` lines start with `prefix`.
  bool wait_for(const std::string& prefix, size_t count = 1, std::chrono::milliseconds wait = std::chrono::seconds(5)) {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, wait, [&] {
      return static_cast<size_t>(std::count_if(lines_.begin(), lines_.end(),
                                               [&](const auto& line) { return line.starts_with(prefix); })) >= count;
    });
  }

  std::vector<std::string> lines() {
    std::lock_guard lock(mutex_);
    return lines_;
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<std::string> lines_;
};

}  // namespace tovrel::test
