/*
 * Checks how a request path turns into an embedded asset, its content type and its content policy,
 * along with the text decoding beneath. The lookup tests share the table from
 * tovrel_test_assets(). The policy tests build small tables of their own and pack the policy text
 * with Brotli first, because content_policy() expects asset bytes in that form.
 */
#include <brotli/encode.h>
#include <gtest/gtest.h>

#include <vector>

#include "base/utf8.hpp"
#include "framework/assets.hpp"

// Declared outside the namespaces because the function is global; inside them the same line would
// name another function, and linking would fail.
const tovrel::framework::AssetTable& tovrel_test_assets();

namespace tovrel::framework {
namespace {

// A path is tried as a key, then with ".html" or "/index.html" added, and at last gives way to
// "/index.html". So "/about" finds "/about.html", "/docs" finds "/docs/index.html", and
// "/w/world/scene/x" finds nothing and gets the page, where the client does its own routing.
TEST(AssetRequest, LooksUpKeysWithFallbacksToThePage) {
  struct Case {
    const char* name;
    const char* path;
    const char* served_key;
  };
  // The rows with dot-dot are chosen to tell the two behaviours apart: if "/assets/../about.html"
  // were resolved it would serve "/about.html", and "/%2e%2e/assets/app.css" would serve the style
  // sheet. Both get the page instead, since no key contains "..".
  const Case cases[] = {
      {"root gives the page", "/", "/index.html"},
      {"empty path gives the page", "", "/index.html"},
      {"exact key", "/assets/app.css", "/assets/app.css"},
      {"keys compare with case", "/assets/APP.CSS", "/index.html"},
      {".html fallback", "/about", "/about.html"},
      {"/index fallback", "/index", "/index.html"},
      {"folder index fallback", "/docs", "/docs/index.html"},
      {"trailing slash is dropped", "/assets/", "/index.html"},
      {"trailing slash on a folder", "/docs/", "/docs/index.html"},
      {"deep link of the client", "/w/world/scene/x", "/index.html"},
      {"percent-encoded space", "/with%20space/file.txt", "/with space/file.txt"},
      {"backslashes separate segments", "\\assets\\app.css", "/assets/app.css"},
      {"empty and dot segments drop", "//assets/./app.css", "/assets/app.css"},
      {"dot-dot stays in the key", "/../index.html", "/index.html"},
      {"dot-dot never resolves", "/assets/../about.html", "/index.html"},
      {"encoded dot-dot stays in the key", "/%2e%2e/assets/app.css", "/index.html"},
  };
  for (const auto& c : cases) {
    const auto answer = serve_asset(tovrel_test_assets(), c.path);
    // Stops the test here, since reading the key of a failed answer below would be undefined
    // behaviour.
    ASSERT_TRUE(answer.has_value()) << c.name;
    EXPECT_EQ(answer->key, c.served_key) << c.name;
  }
}

TEST(AssetRequest, ServesBytesWithContentType) {
  const auto page = serve_asset(tovrel_test_assets(), "/");
  ASSERT_TRUE(page);
  EXPECT_EQ(page->mime_type, "text/html");
  EXPECT_NE(page->body.find("<script type=\"module\" src=\"/assets/app.js\">"), std::string::npos);

  const auto script = serve_asset(tovrel_test_assets(), "/assets/app.js");
  ASSERT_TRUE(script);
  EXPECT_EQ(script->mime_type, "text/javascript");
  // Position 0 means that the body begins with this text, not merely that it contains it.
  EXPECT_EQ(script->body.find("document.getElementById"), 0u);

  const auto text = serve_asset(tovrel_test_assets(), "/with%20space/file.txt");
  ASSERT_TRUE(text);
  EXPECT_EQ(text->mime_type, "text/plain");
  EXPECT_EQ(text->body, "spaced\n");
}

// The fallback itself is absent here, which makes the lookup fail. The error names the path
// without its leading slash.
TEST(AssetRequest, TableWithoutPageFailsWithThePath) {
  const AssetTable empty{};
  const auto answer = serve_asset(empty, "/missing/file.js");
  ASSERT_FALSE(answer);
  EXPECT_EQ(answer.error(), "asset not found: missing/file.js");
}

// A missing policy must still yield the strictest one, for the page and for the frame shell alike.
TEST(AssetRequest, TableWithoutPolicyGetsOneThatRunsNothing) {
  EXPECT_EQ(content_policy(AssetTable{}, "/index.html"), "default-src 'none'");
  EXPECT_EQ(content_policy(AssetTable{}, std::string(kFrameShellKey)), "default-src 'none'");
}

// A policy file travels as a header value: one line of visible text, or the policy that runs
// nothing.
TEST(AssetRequest, PolicyIsOneLineOfVisibleTextOrTheClosedOne) {
  struct Case {
    const char* name;
    std::string file;
    const char* policy;
  };
  // The NUL row gives its length, 18 bytes of policy plus the NUL and the "x", because a string
  // built from the bare literal would end at the NUL.
  const Case cases[] = {
      {"one line", "default-src 'self'; frame-src 'none'", "default-src 'self'; frame-src 'none'"},
      {"a final line break and spaces are dropped", "default-src 'self' \n\n", "default-src 'self'"},
      {"a line break inside", "default-src 'self'\nscript-src *", "default-src 'none'"},
      {"a carriage return inside", "default-src 'self'\rscript-src *", "default-src 'none'"},
      {"a tab", "default-src\t'self'", "default-src 'none'"},
      {"a NUL", std::string("default-src 'self'\0x", 20), "default-src 'none'"},
      {"a DEL", "default-src 'self'\x7f", "default-src 'none'"},
      {"a byte beyond ASCII", "default-src 'self' \xC3\xA9", "default-src 'none'"},
      {"only a line break", "\n", "default-src 'none'"},
  };
  for (const auto& c : cases) {
    // Goes in as the buffer's capacity and comes back as the packed length, so the span below must
    // use it and not packed.size().
    size_t size = BrotliEncoderMaxCompressedSize(c.file.size());
    std::vector<unsigned char> packed(size);
    ASSERT_TRUE(BrotliEncoderCompress(BROTLI_DEFAULT_QUALITY, BROTLI_DEFAULT_WINDOW, BROTLI_MODE_TEXT, c.file.size(),
                                      reinterpret_cast<const uint8_t*>(c.file.data()), &size, packed.data()))
        << c.name;
    const Asset policy_file{kContentPolicyKey, std::span(packed.data(), size)};
    // The table only points at policy_file and packed, so both must outlive the call to
    // content_policy().
    const AssetTable table{std::span(&policy_file, 1), {}};
    EXPECT_EQ(content_policy(table, "/index.html"), c.policy) << c.name;
  }
}

// The extension compares without case ("/a.JS") and is looked for after the last slash only, so
// the dot in "/dir.v2/noext" does not count.
TEST(AssetRequest, MimeTypesFollowTheExtension) {
  const std::pair<const char*, const char*> cases[] = {
      {"/a.html", "text/html"},
      {"/a.JS", "text/javascript"},
      {"/a.css", "text/css"},
      {"/f.woff2", "font/woff2"},
      {"/f.woff", "font/woff"},
      {"/f.ttf", "font/ttf"},
      {"/i.png", "image/png"},
      {"/i.svg", "image/svg+xml"},
      {"/m.json", "application/json"},
      {"/noext", "application/octet-stream"},
      {"/dir.v2/noext", "application/octet-stream"},
  };
  for (const auto& [key, type] : cases) EXPECT_EQ(mime_type_for(key), type) << key;
}

TEST(Utf8, LossyDecodingReplacesEachBadSequence) {
  // The "a\xFF" literal is split because "b" is a hex digit and would be read as part of the
  // escape. A sequence cut short gives one U+FFFD, but in the surrogate row 0xA0 may not follow
  // 0xED, so each of the three bytes is replaced on its own.
  const std::pair<std::string, std::string> cases[] = {
      {"plain", "plain"},
      {"caf\xC3\xA9", "caf\xC3\xA9"},
      {"a\xFF"
       "b",
       "a\xEF\xBF\xBD"
       "b"},
      {"\xE2\x82", "\xEF\xBF\xBD"},                              // truncated sequence: one replacement
      {"\xED\xA0\x80", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},  // surrogate half
      {"\xF0\x9F\x98\x80", "\xF0\x9F\x98\x80"},
  };
  for (const auto& [input, expected] : cases) EXPECT_EQ(utf8_lossy(input), expected);
  // A malformed escape stays as it is: "%zz" has no hex digits and "%4" ends too early.
  EXPECT_EQ(percent_decode("a%20b%zz%4"), "a b%zz%4");
}

}  // namespace
}  // namespace tovrel::framework
