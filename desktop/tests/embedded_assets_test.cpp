// Checks the real embedded web client against the build folder it was made from.
#include <gtest/gtest.h>
#include <sodium.h>

#include <cstdio>
#include <filesystem>
#include <set>

#include "framework/assets.hpp"
#include "support/temp_dir.hpp"

// Declared by hand at global scope, before namespace tovrel opens: the same line inside the
// namespace would name a different function and fail to link.
const tovrel::framework::AssetTable& tovrel_embedded_assets();

namespace tovrel {
namespace {

namespace fs = std::filesystem;

// Unpacks with the brotli command-line tool, so the result does not depend on the project's own
// code. The path is put between single quotes in a shell command and must not contain one itself.
std::string run_brotli_decoder(const fs::path& packed) {
  std::string out;
  FILE* pipe = popen(("brotli -d -c '" + packed.string() + "'").c_str(), "r");
  if (pipe == nullptr) return out;
  char buffer[65536];
  size_t n;
  while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) out.append(buffer, n);
  pclose(pipe);
  return out;
}

// Builds a hash source as a content policy spells it; the single quotes are part of the token. The
// 32 digest bytes become 44 base64 characters, and sodium's length macro adds room for the closing
// zero.
std::string sha256_source(const std::string& bytes) {
  unsigned char digest[crypto_hash_sha256_BYTES];
  crypto_hash_sha256(digest, reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
  char b64[sodium_base64_ENCODED_LEN(crypto_hash_sha256_BYTES, sodium_base64_VARIANT_ORIGINAL)];
  sodium_bin2base64(b64, sizeof b64, digest, sizeof digest, sodium_base64_VARIANT_ORIGINAL);
  return "'sha256-" + std::string(b64) + "'";
}

TEST(EmbeddedAssets, EveryEntryIsTheBuildFolderFileUnderAStandardDecoder) {
  const fs::path dist = TOVREL_DIST_DIR;
  const auto& table = tovrel_embedded_assets();
  // Written the way table keys are: a leading slash, then forward slashes, as in "/index.html".
  std::set<std::string> files;
  for (const auto& item : fs::recursive_directory_iterator(dist)) {
    if (item.is_regular_file()) files.insert("/" + fs::relative(item.path(), dist).generic_string());
  }
  std::set<std::string> keys;
  test::TempDir scratch;
  for (const auto& asset : table.assets) {
    keys.insert(std::string(asset.key));
    const auto packed = scratch.write("entry.br", std::string(asset.brotli.begin(), asset.brotli.end()));
    // substr(1) drops the key's leading slash; joined with it, the key would count as an absolute
    // path and replace dist.
    EXPECT_EQ(run_brotli_decoder(packed), test::read_file(dist / std::string(asset.key).substr(1))) << asset.key;
  }
  // Fails both for a file that was not embedded and for an entry whose file is gone.
  EXPECT_EQ(keys, files);
  EXPECT_TRUE(keys.contains("/index.html"));
}

TEST(EmbeddedAssets, HashSourcesAreTheScriptsSha256) {
  ASSERT_GE(sodium_init(), 0);
  const fs::path dist = TOVREL_DIST_DIR;
  // A multiset, because two scripts with equal bytes give the same hash twice, while the order of
  // the hashes does not matter.
  std::multiset<std::string> expected;
  for (const auto& item : fs::recursive_directory_iterator(dist)) {
    if (item.is_regular_file() && item.path().extension() == ".js") {
      expected.insert(sha256_source(test::read_file(item.path())));
    }
  }
  const auto& hashes = tovrel_embedded_assets().script_hashes;
  EXPECT_EQ(std::multiset<std::string>(hashes.begin(), hashes.end()), expected);
  // Without this, a build folder with no scripts and an empty hash list would agree and pass.
  EXPECT_FALSE(expected.empty());
}

TEST(EmbeddedAssets, PagePolicyIsTheOneTheBuildWrote) {
  const fs::path dist = TOVREL_DIST_DIR;
  const auto& table = tovrel_embedded_assets();
  const std::string page = framework::content_policy(table, "/index.html");
  EXPECT_EQ(page, test::read_file(dist / std::string(framework::kContentPolicyKey).substr(1)));
  // A path other than the frame shell's gets the page policy too.
  EXPECT_EQ(framework::content_policy(table, "/assets/x.js"), page);
  for (const char* directive : {"script-src 'self'", "object-src 'none'", "base-uri 'none'"}) {
    EXPECT_NE(page.find(directive), std::string::npos) << directive;
  }
  const std::string shell = framework::content_policy(table, framework::kFrameShellKey);
  EXPECT_EQ(shell, test::read_file(dist / std::string(framework::kFrameShellPolicyKey).substr(1)));
  EXPECT_TRUE(shell.starts_with("sandbox allow-scripts")) << shell;
}

}  // namespace
}  // namespace tovrel
