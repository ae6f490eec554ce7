/*
 * Builds application contexts whose updater plugin has the public key a test chooses. Both
 * overloads end in the same place: the generated context is made first and its pubkey entry is
 * then overwritten, even by an empty key.
 */
#include "support/update_key.hpp"

#include "app/app_config.hpp"
#include "support/temp_dir.hpp"
#include "support/update_feed_fixture.hpp"

namespace tovrel::test {

std::string fixture_update_key() {
  return base64(read_file(std::filesystem::path(TOVREL_FIXTURES_DIR) / "update/test.pub"));
}

framework::Context context_with_update_key(const std::string& pubkey) {
  return context_with_update_key(framework::AssetTable{}, pubkey);
}

framework::Context context_with_update_key(const framework::AssetTable& assets, const std::string& pubkey) {
  auto context = generated_context(assets);
  context.config.plugins["updater"]["pubkey"] = pubkey;
  return context;
}

}  // namespace tovrel::test
