// Request paths of the application's own origin against a packed web client. Whatever the path,
// the answer is an asset of the table, served whole, or a refusal; a key never leaves the table.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "control_inputs.hpp"
#include "framework/assets.hpp"

const tovrel::framework::AssetTable& tovrel_fuzz_assets();

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace tovrel;
  const std::string_view path(reinterpret_cast<const char*>(data), size);
  const auto& table = tovrel_fuzz_assets();
  const auto answer = framework::serve_asset(table, path);
  if (!answer) return 0;
  const auto stored = table.get(answer->key);
  if (!stored) fuzz::fail("answered a key outside the table", answer->key);
  if (!answer->key.ends_with(".html") && *stored != answer->body)
    fuzz::fail("body is not the stored asset", answer->key);
  if (table.find(path) && answer->key != path) fuzz::fail("an exact key served another asset", answer->key);
  return 0;
}
