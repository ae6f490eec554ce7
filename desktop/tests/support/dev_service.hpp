#pragma once
// dev-service in test mode as a child process, for window tests that run the embedded client
// against it; stopped with every process it made when the object goes.

#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <nlohmann/json.hpp>
#include <string>

namespace tovrel::test {

class DevService {
 public:
  DevService();
  ~DevService();
  DevService(const DevService&) = delete;
  DevService& operator=(const DevService&) = delete;

  bool ready() const { return ready_; }
  std::string base() const { return "http://127.0.0.1:" + std::to_string(port_); }

  nlohmann::json get(const std::string& path) const;
  nlohmann::json post(const std::string& path, const nlohmann::json& body) const;

 private:
  uint16_t port_;
  pid_t pid_ = -1;
  bool ready_ = false;
};

// Polls `check` every 100 ms for up to `limit`.
bool eventually(const std::function<bool()>& check, std::chrono::milliseconds limit = std::chrono::seconds(20));

}  // namespace tovrel::test
