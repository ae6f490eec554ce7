// A page call's arguments, as the bridge hands them to a command: JSON read key by key. A text
// argument that is read is the string that was sent; a refusal names the argument and the
// command; a control input read from the value decodes the same from its written text.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "control/inputs.hpp"
#include "control_inputs.hpp"
#include "framework/args.hpp"

namespace {

using namespace tovrel;
using nlohmann::json;

constexpr std::string_view kCommand = "fuzz_command";

void check_refusal(std::string_view key, const std::string& refusal) {
  const std::string prefix = "invalid args `" + std::string(key) + "` for command `" + std::string(kCommand) + "`: ";
  if (!refusal.starts_with(prefix)) fuzz::fail("refusal does not name its argument", refusal);
}

template <class Input>
void read_input(const framework::CallArgs& args) {
  const auto input = args.read("input", control::decode_input_value<Input>);
  if (!input) return check_refusal("input", input.error());
  fuzz::check_round_trip(*input);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  json parsed = json::parse(data, data + size, nullptr, /*allow_exceptions=*/false);
  if (parsed.is_discarded()) return 0;
  framework::Invoke call{.command = std::string(kCommand), .args = std::move(parsed)};
  const framework::CallArgs args(call, kCommand);

  for (const std::string_view key : {"server", "provider", "input"}) {
    const auto text = args.text(key);
    if (!text) {
      check_refusal(key, text.error());
    } else if (!call.args.is_object() || !call.args.contains(key) || call.args.at(key) != json(*text)) {
      fuzz::fail("text argument is not what was sent", std::string(key));
    }
  }
  (void)args.optional_value("input");
  read_input<control::GetAppStateInput>(args);
  read_input<control::PerformActionInput>(args);
  read_input<control::SetValueInput>(args);
  read_input<control::TypeTextInput>(args);
  read_input<control::PressKeyInput>(args);
  return 0;
}
