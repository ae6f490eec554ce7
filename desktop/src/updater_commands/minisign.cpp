/*
 * Decodes minisign keys and signatures and checks data against them with libsodium. Both arrive in
 * two layers of Base64: the outer one wraps a short text, and the second line of that text is
 * Base64 again for the binary key or signature. `parse_minisign_public_key` supplies the key that
 * `verify_minisign` takes. The latter goes from format to key id, data signature and global
 * signature, stops at the first mismatch, and succeeds only after the last check.
 */
#include "updater_commands/minisign.hpp"

#include <fmt/core.h>
#include <sodium.h>

#include <algorithm>
#include <optional>
#include <vector>

namespace tovrel {
namespace {

constexpr std::string_view kUntrustedPrefix = "untrusted comment: ";
constexpr std::string_view kTrustedPrefix = "trusted comment: ";

// Skips CR and LF inside the text and fails on other stray characters or missing padding. A buffer
// as long as the text is enough, since four characters decode to at most three bytes.
std::optional<std::string> decode_base64(std::string_view text) {
  std::string bytes(text.size(), '\0');
  size_t length = 0;
  if (sodium_base642bin(reinterpret_cast<unsigned char*>(bytes.data()), bytes.size(), text.data(), text.size(), "\r\n",
                        &length, nullptr, sodium_base64_VARIANT_ORIGINAL) != 0) {
    return std::nullopt;
  }
  bytes.resize(length);
  return bytes;
}

// The lines are views into `text`, so the decoded string must outlive them. A final newline adds
// no empty line: "a\r\nb\n" gives "a" and "b".
std::vector<std::string_view> split_lines(std::string_view text) {
  std::vector<std::string_view> lines;
  while (!text.empty()) {
    const size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    if (line.ends_with('\r')) line.remove_suffix(1);
    lines.push_back(line);
    if (end == std::string_view::npos) break;
    text.remove_prefix(end + 1);
  }
  return lines;
}

const unsigned char* bytes_of(std::string_view text) { return reinterpret_cast<const unsigned char*>(text.data()); }

bool ensure_sodium() {
  // `sodium_init` returns 1 when the library was already set up, so only a negative result is a
  // failure. The static runs it once, even with several threads calling.
  static const bool ready = sodium_init() >= 0;
  return ready;
}

}  // namespace

std::string key_id_text(const std::array<uint8_t, 8>& key_id) {
  std::string text;
  // The id is stored with its lowest byte first, so it is printed backwards: bytes 01 02 03 04 05
  // 06 07 08 give "0807060504030201".
  for (auto it = key_id.rbegin(); it != key_id.rend(); ++it) text += fmt::format("{:02X}", *it);
  return text;
}

std::expected<MinisignPublicKey, std::string> parse_minisign_public_key(std::string_view base64_text) {
  const auto text = decode_base64(base64_text);
  if (!text) return std::unexpected("invalid update public key: not Base64");
  const auto lines = split_lines(*text);
  if (lines.size() < 2 || !lines[0].starts_with(kUntrustedPrefix)) {
    return std::unexpected("invalid update public key: expected a comment line and a key line");
  }
  const auto raw = decode_base64(lines[1]);
  // 42 bytes are the 2-byte algorithm mark, the 8-byte key id and the 32-byte key. The size test
  // is what keeps the two copies below within bounds.
  if (!raw || raw->size() != 42 || !raw->starts_with("Ed")) {
    return std::unexpected("invalid update public key: the key line is not an Ed25519 public key");
  }
  MinisignPublicKey key;
  std::copy_n(raw->begin() + 2, 8, key.key_id.begin());
  std::copy_n(raw->begin() + 10, 32, key.key.begin());
  return key;
}

std::expected<void, std::string> verify_minisign(std::string_view data, std::string_view base64_signature,
                                                 const MinisignPublicKey& public_key) {
  if (!ensure_sodium()) return std::unexpected("cannot initialise the signature library");
  const auto text = decode_base64(base64_signature);
  if (!text) return std::unexpected("invalid update signature: not Base64");
  const auto lines = split_lines(*text);
  // The four lines are the untrusted comment, the signature, the trusted comment and the global
  // signature.
  if (lines.size() < 4 || !lines[0].starts_with(kUntrustedPrefix) || !lines[2].starts_with(kTrustedPrefix)) {
    return std::unexpected("invalid update signature: not a minisign signature");
  }
  const auto signature = decode_base64(lines[1]);
  const auto global_signature = decode_base64(lines[3]);
  // 74 bytes are 2 for the algorithm, 8 for the key id and 64 for the Ed25519 signature; the
  // global signature is a bare 64 bytes.
  if (!signature || signature->size() != 74 || !global_signature || global_signature->size() != crypto_sign_BYTES) {
    return std::unexpected("invalid update signature: not a minisign signature");
  }

  const std::string_view algorithm = std::string_view(*signature).substr(0, 2);
  const std::string_view key_id = std::string_view(*signature).substr(2, 8);
  const std::string_view signature_bytes = std::string_view(*signature).substr(10, crypto_sign_BYTES);
  if (algorithm != "Ed" && algorithm != "ED") {
    return std::unexpected("invalid update signature: unsupported signature algorithm");
  }
  // The id is only a label, so a match proves nothing by itself. Comparing it first allows an
  // error that names both keys instead of a plain verification failure.
  if (!std::equal(key_id.begin(), key_id.end(), public_key.key_id.begin(),
                  [](char a, uint8_t b) { return static_cast<uint8_t>(a) == b; })) {
    std::array<uint8_t, 8> found;
    std::copy_n(key_id.begin(), 8, found.begin());
    return std::unexpected(fmt::format("the update was signed with another key (key id {}, expected {})",
                                       key_id_text(found), key_id_text(public_key.key_id)));
  }

  // The pre-hashed form signs the BLAKE2b-512 hash of the file instead of the file itself.
  std::array<unsigned char, crypto_generichash_BYTES_MAX> hash;
  std::string_view message = data;
  if (algorithm == "ED") {
    crypto_generichash(hash.data(), hash.size(), bytes_of(data), data.size(), nullptr, 0);
    message = std::string_view(reinterpret_cast<const char*>(hash.data()), hash.size());
  }
  if (crypto_sign_verify_detached(bytes_of(signature_bytes), bytes_of(message), message.size(),
                                  public_key.key.data()) != 0) {
    return std::unexpected("update signature verification failed");
  }

  // The global signature covers the 64 raw signature bytes followed by the comment text without
  // its prefix or line ending. A comment taken from another signature therefore fails here, even
  // though the data itself has already passed.
  const std::string_view trusted_comment = lines[2].substr(kTrustedPrefix.size());
  const std::string signed_comment = std::string(signature_bytes) + std::string(trusted_comment);
  if (crypto_sign_verify_detached(bytes_of(*global_signature), bytes_of(signed_comment), signed_comment.size(),
                                  public_key.key.data()) != 0) {
    return std::unexpected("update signature verification failed: the trusted comment was changed");
  }
  return {};
}

}  // namespace tovrel
