#pragma once
// Verification of minisign signatures: Ed25519 over the file (legacy) or over its BLAKE2b-512
// hash (pre-hashed), plus the global signature that binds the trusted comment to it.

#include <array>
#include <cstdint>
#include <expected>
#include <string>
#include <string_view>

namespace tovrel {

struct MinisignPublicKey {
  std::array<uint8_t, 8> key_id;
  std::array<uint8_t, 32> key;
};

// Reads a public key given as Base64 of its two-line text form (a comment line, then the key).
std::expected<MinisignPublicKey, std::string> parse_minisign_public_key(std::string_view base64_text);

// Checks `data` against a signature given as Base64 of the signature file's text. Nothing is
// trusted before every check has passed.
std::expected<void, std::string> verify_minisign(std::string_view data, std::string_view base64_signature,
                                                 const MinisignPublicKey& public_key);

// The key id as minisign prints it (16 upper-case hex digits).
std::string key_id_text(const std::array<uint8_t, 8>& key_id);

}  // namespace tovrel
