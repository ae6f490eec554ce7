#pragma once
// The embedded asset table: the web client's files, each one brotli stream, keyed by
// "/" + its path in the build folder. The table is static data generated at build time.

#include <expected>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace tovrel::framework {

struct Asset {
  std::string_view key;
  std::span<const unsigned char> brotli;
};

struct AssetTable {
  std::span<const Asset> assets;  // sorted by key
  std::span<const std::string_view> script_hashes;

  // Compressed bytes for an exact key (compared with case).
  std::optional<std::span<const unsigned char>> find(std::string_view key) const;
  // Decompressed bytes for an exact key; nothing when the key is absent or the stream is damaged.
  std::optional<std::string> get(std::string_view key) const;
};

struct AssetResponse {
  std::string key;  // the key that was finally served
  std::string mime_type;
  std::string body;
};

// Answers a request path of the application's own origin: exact key, then ".html", then
// "/index.html", then the page itself, so deep links of the single-page client load the page.
std::expected<AssetResponse, std::string> serve_asset(const AssetTable& table, std::string_view request_path);

std::string mime_type_for(std::string_view key);

// The Content-Security-Policies the client's build writes beside its files: the page's, and the
// frame shell's (where documents that run their own scripts are framed, kept in an opaque origin).
inline constexpr std::string_view kContentPolicyKey = "/content-security-policy.txt";
inline constexpr std::string_view kFrameShellKey = "/content-frame.html";
inline constexpr std::string_view kFrameShellPolicyKey = "/content-frame-policy.txt";

// The policy the answer for `served_key` carries. A table without a usable one gets a policy that
// runs and loads nothing, so a build that lost the file shows as broken rather than unguarded.
std::string content_policy(const AssetTable& table, std::string_view served_key);

std::optional<std::string> brotli_decompress(std::span<const unsigned char> packed);

}  // namespace tovrel::framework
