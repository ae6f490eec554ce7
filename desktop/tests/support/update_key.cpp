#include "support/update_key.hpp"

#include <sodium.h>

#include "lib/app_config.hpp"
#include "support/temp_dir.hpp"

namespace tovrel::test {

std::string fixture_update_key() {
  const std::string file = read_file(std::filesystem::path(TOVREL_FIXTURES_DIR) / "update/test.pub");
  std::string text(sodium_base64_encoded_len(file.size(), sodium_base64_VARIANT_ORIGINAL), '\0');
  sodium_bin2base64(text.data(), text.size(), reinterpret_cast<const unsigned char*>(file.data()), file.size(),
                    sodium_base64_VARIANT_ORIGINAL);
  text.resize(text.size() - 1);
  return text;
}

framework::Context context_with_update_key(const std::string& pubkey) {
  auto context = generated_context(framework::AssetTable{});
  context.config.plugins["updater"]["pubkey"] = pubkey;
  return context;
}

}  // namespace tovrel::test
