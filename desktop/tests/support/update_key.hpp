#pragma once
// The update key of the tests. Builds trust no key unless a release passes one; the tests hand
// the update commands the committed fixture key (whose secret half is committed too) themselves.

#include <string>

#include "framework/app.hpp"

namespace tovrel::test {

// The fixture's public key in the configuration form: Base64 of the key file's text.
std::string fixture_update_key();

// The application's generated context, trusting `pubkey` ("" for none).
framework::Context context_with_update_key(const std::string& pubkey = fixture_update_key());
// The same over the given asset table (the real web client, for the window tests).
framework::Context context_with_update_key(const framework::AssetTable& assets,
                                           const std::string& pubkey = fixture_update_key());

}  // namespace tovrel::test
