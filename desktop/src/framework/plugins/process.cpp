/*
 * Ends or restarts the application when the page asks for it. A valid command is answered through
 * the call's responder before the process is told to end.
 */
#include <fmt/core.h>

#include <limits>

#include "framework/args.hpp"
#include "framework/plugins/plugins.hpp"

namespace tovrel::framework {
namespace {

// The integer is read as 64 bits and then checked against 32, so 2147483648 is refused with its
// own digits in the message, while "1" or 1.5 gets the type error.
std::expected<int, std::string> decode_exit_code(const nlohmann::json& value) {
  if (value.is_number_integer()) {
    const auto code = value.get<int64_t>();
    if (code >= std::numeric_limits<int32_t>::min() && code <= std::numeric_limits<int32_t>::max()) {
      return static_cast<int>(code);
    }
    return std::unexpected(fmt::format("invalid value: integer `{}`, expected i32", value.dump()));
  }
  return std::unexpected(invalid_type(value, "i32"));
}

class ProcessPlugin final : public Plugin {
 public:
  std::string name() const override { return "process"; }

  bool invoke(std::string_view command, Invoke& call, AppHandle& app) override {
    if (command == "restart") {
      call.responder->resolve(nullptr);
      app.restart();
      return true;
    }
    if (command == "exit") {
      const auto code = CallArgs(call, command).read("code", decode_exit_code);
      // A bad code rejects the call, and the process goes on running.
      if (!code) {
        call.responder->reject_text(code.error());
        return true;
      }
      call.responder->resolve(nullptr);
      app.exit(*code);
      return true;
    }
    return false;
  }
};

}  // namespace

std::unique_ptr<Plugin> process_plugin() { return std::make_unique<ProcessPlugin>(); }

}  // namespace tovrel::framework
