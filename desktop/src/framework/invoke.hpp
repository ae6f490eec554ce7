#pragma once
// A call from the page through the command bridge, and the responder that answers it once.

#include <nlohmann/json.hpp>

#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

namespace tovrel::framework {

// Where a call came from, as the bridge saw it (never as the page claims).
struct InvokeOrigin {
  std::string window_label;
  std::string url;  // the calling document's address
  bool top_frame = true;
};

// Answers keep the order of their members, so records reach the page in their own key order.
class Responder {
 public:
  using Sink = std::function<void(bool ok, nlohmann::ordered_json value)>;
  explicit Responder(Sink sink) : sink_(std::move(sink)) {}

  // Only the first answer is delivered; later ones are dropped.
  void resolve(nlohmann::ordered_json value) { answer(true, std::move(value)); }
  void reject(nlohmann::ordered_json value) { answer(false, std::move(value)); }
  void reject_text(std::string_view text) { answer(false, nlohmann::ordered_json(std::string(text))); }
  bool answered() const { return answered_.load(); }

 private:
  void answer(bool ok, nlohmann::ordered_json value) {
    if (answered_.exchange(true)) return;
    if (sink_) sink_(ok, std::move(value));
  }

  Sink sink_;
  std::atomic<bool> answered_{false};
};

class AppHandle;

struct Invoke {
  std::string command;
  nlohmann::json args = nlohmann::json::object();  // the call's arguments as the page sent them
  bool bytes_payload = false;                      // the call carried raw bytes instead of JSON
  InvokeOrigin origin;
  std::shared_ptr<Responder> responder;
};

// The application's command handler: answers the call (now or later) and reports whether it
// handled it. An unhandled call is rejected by the framework with "Command {name} not found".
using InvokeHandler = std::function<bool(Invoke& call, AppHandle& app)>;

}  // namespace tovrel::framework
