/*
 * Answers requests for the web client from a compressed table in memory. serve_asset() turns a
 * request path into candidate keys, takes the first one present, unpacks it and adds its MIME
 * type. content_policy() reads its text from the same table, and both rely on the binary search in
 * AssetTable::find and on brotli_decompress().
 */
#include "framework/assets.hpp"

#include <brotli/decode.h>

#include <algorithm>
#include <array>
#include <utility>

#include "base/utf8.hpp"

namespace tovrel::framework {
namespace {

// "/" + the path's segments, split at "/" and "\", with empty and "." segments dropped.
// ".." stays as it is: keys are looked up, never resolved against a folder.
std::string key_for(std::string_view path) {
  std::string key;
  size_t start = 0;
  // The bound includes the size so that the last segment is handled; it sets start to size + 1 and
  // ends the loop. "a//./b" gives "/a/b".
  while (start <= path.size()) {
    size_t end = path.find_first_of("/\\", start);
    if (end == std::string_view::npos) end = path.size();
    const std::string_view segment = path.substr(start, end - start);
    if (!segment.empty() && segment != ".") {
      key += '/';
      key += segment;
    }
    start = end + 1;
  }
  return key.empty() ? "/" : key;
}

}  // namespace

std::optional<std::span<const unsigned char>> AssetTable::find(std::string_view key) const {
  // Binary search needs the table in the same byte order that string_view compares by; an unsorted
  // table would miss keys that exist. It yields the first key not less than the wanted one, so
  // equality is checked afterwards.
  const auto it = std::lower_bound(assets.begin(), assets.end(), key,
                                   [](const Asset& asset, std::string_view k) { return asset.key < k; });
  if (it == assets.end() || it->key != key) return std::nullopt;
  return it->brotli;
}

std::optional<std::string> AssetTable::get(std::string_view key) const {
  const auto packed = find(key);
  if (!packed) return std::nullopt;
  return brotli_decompress(*packed);
}

std::string content_policy(const AssetTable& table, std::string_view served_key) {
  static constexpr std::string_view kNothing = "default-src 'none'";
  auto policy = table.get(served_key == kFrameShellKey ? kFrameShellPolicyKey : kContentPolicyKey);
  if (!policy) return std::string(kNothing);
  while (!policy->empty() && (policy->back() == '\n' || policy->back() == ' ')) policy->pop_back();
  // A header value of one line of visible text, or none at all.
  const bool one_line = !policy->empty() && std::ranges::all_of(*policy, [](char c) { return c >= 0x20 && c < 0x7f; });
  // A line break inside the text or a byte outside visible ASCII replaces the whole policy with
  // the one that loads nothing; no part of it is kept.
  return one_line ? *policy : std::string(kNothing);
}

std::optional<std::string> brotli_decompress(std::span<const unsigned char> packed) {
  BrotliDecoderState* state = BrotliDecoderCreateInstance(nullptr, nullptr, nullptr);
  if (state == nullptr) return std::nullopt;
  std::string out;
  size_t available_in = packed.size();
  const uint8_t* next_in = packed.data();
  std::array<uint8_t, 64 * 1024> chunk;
  BrotliDecoderResult result;
  do {
    size_t available_out = chunk.size();
    uint8_t* next_out = chunk.data();
    result = BrotliDecoderDecompressStream(state, &available_in, &next_in, &available_out, &next_out, nullptr);
    // available_out is now the unused part of the chunk, so the difference is what this round
    // wrote.
    out.append(reinterpret_cast<const char*>(chunk.data()), chunk.size() - available_out);
  } while (result == BROTLI_DECODER_RESULT_NEEDS_MORE_OUTPUT);
  BrotliDecoderDestroyInstance(state);
  // All input was offered at once, so a decoder still asking for more means a cut-off stream,
  // which fails like a damaged one.
  if (result != BROTLI_DECODER_RESULT_SUCCESS) return std::nullopt;
  return out;
}

std::string mime_type_for(std::string_view key) {
  static constexpr std::pair<std::string_view, std::string_view> types[] = {
      {".html", "text/html"},
      {".js", "text/javascript"},
      {".mjs", "text/javascript"},
      {".css", "text/css"},
      {".json", "application/json"},
      {".map", "application/json"},
      {".png", "image/png"},
      {".jpg", "image/jpeg"},
      {".jpeg", "image/jpeg"},
      {".gif", "image/gif"},
      {".webp", "image/webp"},
      {".svg", "image/svg+xml"},
      {".ico", "image/vnd.microsoft.icon"},
      {".woff2", "font/woff2"},
      {".woff", "font/woff"},
      {".ttf", "font/ttf"},
      {".otf", "font/otf"},
      {".txt", "text/plain"},
      {".wasm", "application/wasm"},
      {".webmanifest", "application/manifest+json"},
  };
  const size_t dot = key.rfind('.');
  // The dot must belong to the last segment: in "/v1.2/readme" a slash follows it, so the key has
  // no extension and gets the fallback type.
  if (dot != std::string_view::npos && key.find('/', dot) == std::string_view::npos) {
    std::string extension(key.substr(dot));
    // Lower-cased for the comparison only, so "/LOGO.PNG" is still image/png although table
    // lookups respect case.
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    for (const auto& [suffix, type] : types) {
      if (extension == suffix) return std::string(type);
    }
  }
  return "application/octet-stream";
}

std::expected<AssetResponse, std::string> serve_asset(const AssetTable& table, std::string_view request_path) {
  // Drops one trailing slash, so "/docs/" is looked up like "/docs", and "/" becomes empty and
  // turns into index.html.
  if (request_path.ends_with('/')) request_path.remove_suffix(1);
  // Decoding comes before the split into segments, so an encoded slash separates segments like a
  // plain one.
  std::string path = utf8_lossy(percent_decode(request_path));
  if (path.empty()) {
    path = "index.html";
  } else if (path.front() == '/') {
    path.erase(0, 1);
  }

  // Order decides which file wins. "docs/intro" tries "/docs/intro", "/docs/intro.html",
  // "/docs/intro/index.html" and finally "/index.html".
  const std::string candidates[] = {key_for(path), key_for(path + ".html"), key_for(path + "/index.html"),
                                    "/index.html"};
  for (const std::string& key : candidates) {
    const auto packed = table.find(key);
    if (!packed) continue;
    auto body = brotli_decompress(*packed);
    // A damaged asset ends the search with an error; falling through would hide it behind the
    // client's page.
    if (!body) return std::unexpected("asset could not be decompressed: " + key);
    if (key.ends_with(".html")) body = utf8_lossy(*body);
    return AssetResponse{key, mime_type_for(key), std::move(*body)};
  }
  // Reached only when the table lacks "/index.html" too, since that is the last candidate for each
  // path.
  return std::unexpected("asset not found: " + path);
}

}  // namespace tovrel::framework
