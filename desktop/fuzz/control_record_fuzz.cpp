// The control interface's request bodies: the first byte picks the input record, the rest is the
// body. A body that decodes must write back to JSON that decodes to the same record.

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "control/inputs.hpp"
#include "control_inputs.hpp"

namespace {

using namespace tovrel;

template <class Input>
void round_trip(std::string_view body) {
  const auto decoded = control::decode_input_text<Input>(body);
  if (!decoded) {
    if (decoded.error().message.empty()) fuzz::fail("refusal without a message", std::string(body));
    return;
  }
  fuzz::check_round_trip(*decoded);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const std::string_view body(reinterpret_cast<const char*>(data) + 1, size - 1);
  switch (data[0] % 5) {
    case 0:
      round_trip<control::GetAppStateInput>(body);
      break;
    case 1:
      round_trip<control::PerformActionInput>(body);
      break;
    case 2:
      round_trip<control::SetValueInput>(body);
      break;
    case 3:
      round_trip<control::TypeTextInput>(body);
      break;
    default:
      round_trip<control::PressKeyInput>(body);
      break;
  }
  return 0;
}
