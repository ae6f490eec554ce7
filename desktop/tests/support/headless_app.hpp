#pragma once
// An application without a window or event loop: calls go through the framework's dispatch
// (access control, plug-ins, command handler) exactly as the page bridge hands them over.

#include <nlohmann/json.hpp>

#include <memory>
#include <optional>
#include <string>

#include "framework/app.hpp"

namespace tovrel::test {

struct Answer {
  bool ok = false;
  nlohmann::ordered_json value;
};

// The top frame of window "main" on the application's own origin.
framework::InvokeOrigin main_window_origin(std::string url = "tovrel://localhost/index.html");

class HeadlessApp {
 public:
  explicit HeadlessApp(framework::Context context, framework::InvokeHandler handler = {});
  ~HeadlessApp();
  HeadlessApp(const HeadlessApp&) = delete;
  HeadlessApp& operator=(const HeadlessApp&) = delete;

  framework::AppHandle& handle() { return handle_; }

  // Sends a call and waits for its answer; nothing when none came within the time-out.
  std::optional<Answer> call(const std::string& command, nlohmann::json args = nlohmann::json::object(),
                             framework::InvokeOrigin origin = main_window_origin(), bool bytes_payload = false);

 private:
  framework::AppHandle handle_;
};

}  // namespace tovrel::test
