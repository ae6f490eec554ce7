/*
 * Tests the updater from its parts up to the commands a page calls: signature checking, the
 * version note in a package, feed text, check and download against a loopback server, then the
 * same commands through a headless app. A check asks the feed and records the offered version,
 * address and signature in a PendingUpdate; a download works from that record, verifies the
 * package and stores it in the same object. A test therefore serves a feed answer, checks, then
 * downloads, and has to check again after changing the feed. Packages are tiny ELF files built in
 * memory and signed during the test.
 */
#include <fmt/core.h>
#include <gtest/gtest.h>
#include <sodium.h>

#include <nlohmann/json.hpp>
#include <vector>

#include "app/app_config.hpp"
#include "app/dispatcher.hpp"
#include "framework/detail.hpp"
#include "support/headless_app.hpp"
#include "support/loopback_server.hpp"
#include "support/must_run.hpp"
#include "support/temp_dir.hpp"
#include "support/update_feed_fixture.hpp"
#include "support/update_key.hpp"
#include "updater_commands/http_get.hpp"
#include "updater_commands/minisign.hpp"
#include "updater_commands/package_version.hpp"
#include "updater_commands/update_commands.hpp"
#include "updater_commands/updater_plugin.hpp"

namespace tovrel {
namespace {

using nlohmann::json;
using test::base64;
using test::FeedServer;
using test::ScopedEnv;
using test::SigningKey;
using test::TempDir;

// A check that succeeded and found nothing: the outer expected holds a value, the optional inside
// is empty. Comparing with it fails both for an error and for an offered update.
const std::expected<std::optional<UpdateInfo>, std::string> kNoUpdate{std::nullopt};

// Overwrites `width` bytes in place, lowest byte first, whatever the host's byte order: 0x3e with
// width 2 becomes 3e 00. The string must already reach `at + width`, and `width` may be at most 8,
// the size of the value.
void put_le(std::string& bytes, size_t at, uint64_t value, size_t width) {
  for (size_t i = 0; i < width; ++i) bytes[at + i] = static_cast<char>(value >> (8 * i));
}

// The smallest executable that says its version the way the build writes it: an ELF header,
// one note program header and the note (owner, type, version).
std::string versioned_package(std::string_view version, std::string_view owner = "Tovrel", uint32_t type = 1) {
  // Rounds up to a multiple of four, the alignment of note fields: 19 becomes 20, 20 stays 20.
  const auto padded = [](size_t n) { return (n + 3) / 4 * 4; };
  std::string note(12, '\0');
  // The stored lengths count the closing zero but not the padding: 7 for "Tovrel", 6 for "2.0.0".
  put_le(note, 0, owner.size() + 1, 4);
  put_le(note, 4, version.size() + 1, 4);
  put_le(note, 8, type, 4);
  note += owner;
  // The + 1 keeps room for the closing zero even when the text ends on a multiple of four. With
  // "Tovrel" the size goes 12 + 6 = 18, then 19 rounded up to 20; "2.0.0" takes it to 25, then 26
  // rounded up to 28.
  note.resize(padded(note.size() + 1), '\0');
  note += version;
  note.resize(padded(note.size() + 1), '\0');

  // 64 bytes of file header and 56 of one program header, so the note appended below starts at
  // offset 120.
  std::string bytes(120, '\0');
  // The literal is split because a hex escape swallows the hex digits that follow it, and the E of
  // ELF is one. The last two bytes say 64-bit and little-endian, which is what put_le writes.
  bytes.replace(0, 6,
                "\x7f"
                "ELF\x02\x01");
  bytes[6] = 1;
  put_le(bytes, 0x10, 2, 2);     // executable
  put_le(bytes, 0x12, 0x3e, 2);  // x86-64
  put_le(bytes, 0x14, 1, 4);
  put_le(bytes, 0x20, 64, 8);  // program headers right after the file header
  // Size of the file header, size of one program header, and how many there are.
  put_le(bytes, 0x34, 64, 2);
  put_le(bytes, 0x36, 56, 2);
  put_le(bytes, 0x38, 1, 2);
  put_le(bytes, 64, 4, 4);  // a note segment
  // Where the segment lies in the file; it must equal the size of the two headers above.
  put_le(bytes, 64 + 8, 120, 8);
  // Size in the file and size in memory. Both leave out the "payload" tail, which stands for the
  // rest of a program after the note.
  put_le(bytes, 64 + 32, note.size(), 8);
  put_le(bytes, 64 + 40, note.size(), 8);
  // The segment's alignment, matching the padding of the note's fields.
  put_le(bytes, 64 + 48, 4, 8);
  return bytes + note + "payload";
}

// Its version has to stay the one feed_answer announces by default and the one in the package path
// SetUp serves, or the plain check and download would be refused.
const std::string kPackage = versioned_package("2.0.0");

// The error text of a result, for readable failures.
template <class T>
std::string error_of(const std::expected<T, std::string>& result) {
  // Reading error() of a result that holds a value is undefined, so a success becomes a marker
  // text that no expected message equals.
  return result ? "<no error>" : result.error();
}

// Changes the trusted comment inside a Base64-wrapped signature file and wraps it again. The
// signature over the package stays intact, so a refusal has to come from the second signature,
// which covers the comment.
std::string edit_trusted_comment(const std::string& base64_signature) {
  // Decoded data is shorter than its Base64 text, so a buffer of the same size is enough; it is
  // cut to the real length afterwards.
  std::string text(base64_signature.size(), '\0');
  size_t length = 0;
  sodium_base642bin(reinterpret_cast<unsigned char*>(text.data()), text.size(), base64_signature.data(),
                    base64_signature.size(), nullptr, &length, nullptr, sodium_base64_VARIANT_ORIGINAL);
  text.resize(length);
  // The leading newline keeps the search from stopping inside "untrusted comment: " on the first
  // line. 18 is the length of the searched text, so the insertion lands at the start of the
  // comment itself.
  const size_t at = text.find("\ntrusted comment: ") + 18;
  text.insert(at, "edited ");
  return base64(text);
}

// The package address follows `version`: a test that announces another version and then downloads
// must also serve /packages/Tovrel- with that version.
json feed_answer(const FeedServer& server, const std::string& signature, const std::string& version = "2.0.0") {
  return {{"version", version},
          {"notes", "Faster scenes"},
          {"pub_date", "2026-07-15T09:30:00.25+02:00"},
          {"url", server.url("/packages/Tovrel-" + version)},
          {"signature", signature}};
}

// A signed package, a feed that offers it and settings that point there, fresh for each test. The
// tests call update_check and update_download directly and look at `pending` between the calls.
class UpdateFeedTest : public testing::Test {
 protected:
  // A failed ASSERT here ends SetUp and keeps the test body from running, so tests may rely on a
  // usable key and signature.
  void SetUp() override {
    ASSERT_TRUE(key.created()) << "minisign could not make a key pair";
    signature = key.sign(kPackage);
    ASSERT_FALSE(signature.empty());
    server.route("/packages/Tovrel-2.0.0", {200, kPackage});
    serve_feed(feed_answer(server, signature));
    // For version 1.9.11 on Linux this template becomes the very path serve_feed answers. Plain
    // http has to be allowed because the loopback server speaks no TLS.
    settings = {.endpoints = {server.url("/api/desktop/update/{{target}}/{{current_version}}")},
                .pubkey = key.public_key(),
                .allow_http = true,
                .current_version = "1.9.11"};
  }

  // Replaces the feed's answer for the next check. A null `answer` gives an empty body, since
  // dumping it would send the word null. The path has the version written out, so it must change
  // together with `current_version`.
  void serve_feed(const json& answer, int status = 200) {
    server.route("/api/desktop/update/linux/1.9.11", {status, answer.is_null() ? "" : answer.dump()});
  }

  // Keeps an endpoint set in the developer's own environment from taking the place of the one in
  // `settings`. Tests that want an override set it in a narrower scope.
  ScopedEnv no_override{"TOVREL_UPDATE_ENDPOINT", nullptr};
  TempDir dir;
  // Made inside `dir`, so `dir` must stay declared before it: members are built in that order and
  // destroyed in reverse.
  SigningKey key{dir, "release"};
  std::string signature;
  FeedServer server;
  UpdaterSettings settings;
  // Carries the record of the last check over to the download, along with the package once it is
  // verified.
  PendingUpdate pending;
};

// Runs both signature forms over intact and altered data and compares whole messages, so a refusal
// for the wrong reason fails as well.
TEST(Minisign, VerifiesBothSignatureFormsAndRefusesTampering) {
  TempDir dir;
  SigningKey key(dir, "release"), other(dir, "other");
  ASSERT_TRUE(key.created() && other.created());
  const auto public_key = parse_minisign_public_key(key.public_key());
  ASSERT_TRUE(public_key) << public_key.error();
  const std::string data = kPackage;
  std::string flipped = data;
  flipped[3] ^= 0x01;

  struct Case {
    const char* name;
    std::string data;
    std::string signature;
    std::optional<std::string> error;
  };
  // Parsed for its key id, which the expected message of the "another key" case names beside the
  // configured one.
  const auto other_key = parse_minisign_public_key(other.public_key());
  ASSERT_TRUE(other_key);
  const Case cases[] = {
      {"pre-hashed", data, key.sign(data), std::nullopt},
      {"legacy", data, key.sign(data, true), std::nullopt},
      {"flipped byte, pre-hashed", flipped, key.sign(data), "update signature verification failed"},
      {"flipped byte, legacy", flipped, key.sign(data, true), "update signature verification failed"},
      {"another key", data, other.sign(data),
       fmt::format("the update was signed with another key (key id {}, expected {})", key_id_text(other_key->key_id),
                   key_id_text(public_key->key_id))},
      {"edited trusted comment", data, edit_trusted_comment(key.sign(data)),
       "update signature verification failed: the trusted comment was changed"},
      {"not Base64", data, "%%%", "invalid update signature: not Base64"},
      {"not a signature file", data, base64("hello\nworld\n"), "invalid update signature: not a minisign signature"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto verified = verify_minisign(c.data, c.signature, *public_key);
    if (c.error) {
      EXPECT_EQ(error_of(verified), *c.error);
    } else {
      EXPECT_TRUE(verified) << verified.error();
    }
  }
}

TEST(Minisign, ReadsTheConfiguredKeyForm) {
  // The committed test key, as the build passes it: Base64 of the key file.
  const auto fixture = test::read_file(std::filesystem::path(TOVREL_FIXTURES_DIR) / "update/test.pub");
  const auto key = parse_minisign_public_key(base64(fixture));
  ASSERT_TRUE(key) << key.error();
  // The file spells out its key id, which gives a check of the parsed id that does not depend on
  // the parser.
  EXPECT_NE(fixture.find(key_id_text(key->key_id)), std::string::npos);

  // Refused are an empty text, a key file whose key is far too short, and the bare file text
  // without the outer Base64.
  EXPECT_FALSE(parse_minisign_public_key(""));
  EXPECT_FALSE(parse_minisign_public_key(base64("untrusted comment: x\nRWQ=\n")));
  EXPECT_FALSE(parse_minisign_public_key(fixture));
}

// Damages a good package in one place at a time. The reader has to answer no version, without
// reading past the end, when a size or offset in the file is untrue.
TEST(PackageVersion, ReadsTheVersionNote) {
  const std::string package = versioned_package("2.0.0");
  std::string wrong_class = package;
  wrong_class[4] = 1;  // 32-bit
  std::string note_past_the_end = package;
  // Claims a note segment of 1048576 bytes in a file of 155.
  put_le(note_past_the_end, 64 + 32, 1 << 20, 8);
  std::string huge_name = package;
  // Rounding this length up to a multiple of four in 32 bits would wrap to 0 and make it look
  // harmless.
  put_le(huge_name, 120, 0xffffffff, 4);
  struct Case {
    const char* name;
    std::string bytes;
    std::optional<std::string> version;
  };
  // The cut at 130 leaves 10 bytes of the note, less than its 12-byte header of lengths and type.
  // Owner and type must both match, and a pre-release suffix is part of the version.
  const Case cases[] = {
      {"versioned", package, "2.0.0"},
      {"pre-release", versioned_package("2.1.0-rc.1"), "2.1.0-rc.1"},
      {"another owner", versioned_package("2.0.0", "GNU"), std::nullopt},
      {"another type", versioned_package("2.0.0", "Tovrel", 2), std::nullopt},
      {"script", "#!/bin/sh\necho 2.0.0\n", std::nullopt},
      {"32-bit", wrong_class, std::nullopt},
      {"cut short", package.substr(0, 130), std::nullopt},
      {"note past the end", note_past_the_end, std::nullopt},
      {"name past the end", huge_name, std::nullopt},
      {"empty", "", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(package_version(c.bytes), c.version);
  }
}

// The test above reads notes made by versioned_package; this one shows that the real build writes
// a note the same reader understands.
TEST(PackageVersion, TheBuiltExecutableCarriesItsVersion) {
  const auto executable = std::filesystem::path(TOVREL_BINARY_DIR) / "Tovrel";
  if (!std::filesystem::exists(executable)) TOVREL_SKIP_OUTSIDE_CI("the executable is not built");
  EXPECT_EQ(package_version(test::read_file(executable)), TOVREL_VERSION);
}

TEST(UpdateKey, TheBuiltExecutableDoesNotTrustTheFixtureKey) {
  // The fixture's secret half is committed: a build that trusted it would install anyone's update.
  const auto executable = std::filesystem::path(TOVREL_BINARY_DIR) / "Tovrel";
  if (!std::filesystem::exists(executable)) TOVREL_SKIP_OUTSIDE_CI("the executable is not built");
  const auto fixture = test::read_file(std::filesystem::path(TOVREL_FIXTURES_DIR) / "update/test.pub");
  // The second line of the key file: 42 bytes of algorithm, key id and key make 56 Base64
  // characters.
  const std::string key_line = fixture.substr(fixture.find('\n') + 1, 56);
  const std::string built = test::read_file(executable);
  // Searches for both forms a build could carry: the whole file in Base64, as the key is
  // configured, and the bare key line.
  EXPECT_EQ(built.find(base64(fixture)), std::string::npos);
  EXPECT_EQ(built.find(key_line), std::string::npos);
}

// The time is not converted to UTC. The text drops the hour's leading zero, trims zeros at the end
// of the fraction but keeps one digit, cuts it to nine digits, and turns -00:00 into +00:00:00.
TEST(UpdateFeedText, DateKeepsTheFeedsOwnOffset) {
  const std::pair<const char*, const char*> valid[] = {
      {"2026-07-15T12:04:05Z", "2026-07-15 12:04:05.0 +00:00:00"},
      {"2026-07-15T09:30:00.25+02:00", "2026-07-15 9:30:00.25 +02:00:00"},
      {"2026-07-15t23:59:59.120000-05:30", "2026-07-15 23:59:59.12 -05:30:00"},
      {"2026-07-15T00:00:00-00:00", "2026-07-15 0:00:00.0 +00:00:00"},
      {"0099-01-01 00:00:00.1234567891z", "0099-01-01 0:00:00.123456789 +00:00:00"},
      {"2024-02-29T12:00:00Z", "2024-02-29 12:00:00.0 +00:00:00"},
  };
  for (const auto& [feed, text] : valid) EXPECT_EQ(feed_date_text(feed), text) << feed;
  // In order: no time, no offset, 29 February outside a leap year, hour 24, a dot without digits,
  // a one-digit offset hour, a one-digit month, and text after the date.
  for (const char* invalid :
       {"2026-07-15", "2026-07-15T12:04:05", "2026-02-29T12:00:00Z", "2026-07-15T24:00:00Z", "2026-07-15T12:04:05.Z",
        "2026-07-15T12:04:05+2:00", "2026-7-15T12:04:05Z", "2026-07-15T12:04:05Z trailing"}) {
    EXPECT_FALSE(feed_date_text(invalid)) << invalid;
  }
}

TEST(UpdateFeedText, EndpointPlaceholdersAreReplaced) {
  const UpdaterSettings settings{.current_version = "1.9.11"};
  EXPECT_EQ(
      endpoint_url("https://x/{{target}}/{{arch}}/{{current_version}}/{{bundle_type}}?v={{current_version}}", settings),
      "https://x/linux/x86_64/1.9.11/executable?v=1.9.11");
  // Braces that were percent-encoded on the way into the address count as placeholders too.
  EXPECT_EQ(endpoint_url("https://x/%7B%7Btarget%7D%7D/%7B%7Bcurrent_version%7D%7D", settings),
            "https://x/linux/1.9.11");
}

TEST_F(UpdateFeedTest, CheckThenDownloadKeepsTheVerifiedPackage) {
  const auto info = update_check(pending, settings);
  ASSERT_TRUE(info) << info.error();
  ASSERT_TRUE(*info);
  // ordered_json keeps members in the order they were written, so the comparison covers their
  // order as well as names and values.
  EXPECT_EQ(
      nlohmann::ordered_json(**info).dump(),
      R"({"version":"2.0.0","current_version":"1.9.11","body":"Faster scenes","date":"2026-07-15 9:30:00.25 +02:00:00"})");
  ASSERT_FALSE(server.requests().empty());
  EXPECT_TRUE(server.requests()[0].starts_with("GET /api/desktop/update/linux/1.9.11 HTTP/1.1\r\n"));

  // The answer is the number of bytes downloaded, here the whole package.
  EXPECT_EQ(update_download(pending, settings), kPackage.size());
  EXPECT_NE(server.requests().back().find("\r\nAccept: application/octet-stream"), std::string::npos);
  const auto package = pending.take_package();
  ASSERT_TRUE(package);
  EXPECT_EQ(package->bytes, kPackage);
  EXPECT_EQ(package->version, "2.0.0");
}

TEST_F(UpdateFeedTest, RefusedPackagesAreNotStored) {
  // Leaves a verified package in the slot, so the first pass of the loop has an earlier download
  // for its check to drop.
  ASSERT_TRUE(update_check(pending, settings));
  ASSERT_TRUE(update_download(pending, settings));

  SigningKey other(dir, "other");
  ASSERT_TRUE(other.created());
  std::string flipped = kPackage;
  flipped[0] ^= 0x20;
  struct Case {
    const char* name;
    std::string package;
    std::string signature;
    std::string error_start;
  };
  // The feed announces 99.0.0 in each case. The first three packages do not carry that version
  // either, yet the signature error is expected, so the signature is checked before the version.
  // The other four are properly signed and can be refused only for their version note.
  const Case cases[] = {
      {"flipped byte", flipped, signature, "update signature verification failed"},
      {"another key", kPackage, other.sign(kPackage), "the update was signed with another key"},
      {"edited trusted comment", kPackage, edit_trusted_comment(signature),
       "update signature verification failed: the trusted comment was changed"},
      // Really signed by our key, but not the version the feed announced: a rollback.
      {"older package", versioned_package("1.9.0"), key.sign(versioned_package("1.9.0")),
       "the update package is version 1.9.0, not the announced 99.0.0"},
      {"newer package", versioned_package("99.0.1"), key.sign(versioned_package("99.0.1")),
       "the update package is version 99.0.1, not the announced 99.0.0"},
      {"no version", "#!/bin/sh\necho 99.0.0\n", key.sign("#!/bin/sh\necho 99.0.0\n"),
       "the update package does not say its version"},
      {"version of another owner", versioned_package("99.0.0", "GNU"), key.sign(versioned_package("99.0.0", "GNU")),
       "the update package does not say its version"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    server.route("/packages/Tovrel-99.0.0", {200, c.package});
    serve_feed(feed_answer(server, c.signature, "99.0.0"));
    // Has to follow serve_feed: the check records the signature and address the download will use.
    ASSERT_TRUE(update_check(pending, settings));
    EXPECT_FALSE(pending.has_package()) << "a check drops the earlier download";
    // Put in by hand after the check emptied the slot, so that a refused download has something it
    // could wrongly replace.
    pending.store_package({.version = "2.0.0", .signature = signature, .bytes = kPackage});

    const auto downloaded = update_download(pending, settings);
    EXPECT_TRUE(error_of(downloaded).starts_with(c.error_start)) << error_of(downloaded);
    const auto kept = pending.take_package();
    ASSERT_TRUE(kept) << "the slot keeps what it held";
    EXPECT_EQ(kept->version, "2.0.0");
  }
}

TEST_F(UpdateFeedTest, FeedAnswersWithoutAnUpdate) {
  ASSERT_TRUE(update_check(pending, settings));
  ASSERT_TRUE(update_download(pending, settings));

  // A feed with nothing to offer answers 204 with an empty body.
  serve_feed(nullptr, 204);
  EXPECT_EQ(update_check(pending, settings), kNoUpdate);
  EXPECT_FALSE(pending.has_package());
  // A check that finds nothing clears the earlier record as well as the package, so the download
  // has no address to go to.
  EXPECT_EQ(update_download(pending, settings), std::unexpected(std::string("no update checked")));

  // The same version, an older one, and a pre-release of the current one, which sorts before
  // 1.9.11.
  for (const char* version : {"1.9.11", "1.9.10", "1.9.11-rc.1"}) {
    serve_feed(feed_answer(server, signature, version));
    EXPECT_EQ(update_check(pending, settings), kNoUpdate) << version;
  }
  // A pre-release of a higher version does count as an update.
  serve_feed(feed_answer(server, signature, "1.9.12-beta.1"));
  const auto pre_release = update_check(pending, settings);
  ASSERT_TRUE(pre_release && *pre_release);
  EXPECT_EQ((*pre_release)->version, "1.9.12-beta.1");
}

// A check that fails must leave both the record and the package of the last good one, unlike a
// check that succeeds, which drops the package.
TEST_F(UpdateFeedTest, FailuresLeaveTheStateAsItWas) {
  ASSERT_TRUE(update_check(pending, settings));
  ASSERT_TRUE(update_download(pending, settings));

  json no_url = feed_answer(server, signature);
  no_url.erase("url");
  json ftp_package = feed_answer(server, signature);
  ftp_package["url"] = "ftp://127.0.0.1/Tovrel";
  json bad_date = feed_answer(server, signature);
  bad_date["pub_date"] = "yesterday";
  struct Case {
    const char* name;
    json answer;
    int status;
    std::string error;
  };
  const Case cases[] = {
      {"not found", nullptr, 404, "update feed answered with status: 404 Not Found"},
      {"server error", nullptr, 500, "update feed answered with status: 500 Internal Server Error"},
      {"not JSON", "{", 200, "invalid update feed answer: not a JSON object"},
      {"no url", no_url, 200, "invalid update feed answer: `url` is missing or not a string"},
      {"ftp package", ftp_package, 200,
       "invalid update feed answer: package address `ftp://127.0.0.1/Tovrel` is not allowed"},
      {"bad date", bad_date, 200, "invalid update feed answer: `pub_date` `yesterday` is not an RFC 3339 date"},
      {"bad version", feed_answer(server, signature, "two"), 200,
       "invalid update feed answer: version `two`: expected major.minor.patch"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A string case is sent as raw bytes. Through serve_feed, dump() would put quotes around the
    // brace and make it valid JSON.
    if (c.answer.is_string()) {
      server.route("/api/desktop/update/linux/1.9.11", {c.status, c.answer.get<std::string>()});
    } else {
      serve_feed(c.answer, c.status);
    }
    EXPECT_EQ(error_of(update_check(pending, settings)), c.error);
    EXPECT_TRUE(pending.update() && pending.has_package());
  }

  // The record from the first check has outlived the failed ones, so this download still asks for
  // the 2.0.0 package and meets the new 404.
  server.route("/packages/Tovrel-2.0.0", {404, ""});
  EXPECT_EQ(update_download(pending, settings),
            std::unexpected(std::string("Download request failed with status: 404 Not Found")));
  EXPECT_TRUE(pending.has_package());
}

// The endpoint in `settings` would work, so the errors in the first two blocks show that the
// variable wins over it, and that a bad value is reported rather than passed over.
TEST_F(UpdateFeedTest, EndpointFromTheEnvironment) {
  {
    ScopedEnv endpoint("TOVREL_UPDATE_ENDPOINT", "127.0.0.1/feed");
    EXPECT_EQ(update_check(pending, settings), std::unexpected(std::string("TOVREL_UPDATE_ENDPOINT: Bad scheme")));
  }
  {
    ScopedEnv endpoint("TOVREL_UPDATE_ENDPOINT", "ftp://127.0.0.1/feed");
    EXPECT_EQ(update_check(pending, settings),
              std::unexpected(std::string("update endpoint `ftp://127.0.0.1/feed` must be an http or https address")));
  }
  {
    // Served on a path the settings do not name, with a placeholder they do not use, to show that
    // the override is expanded like a configured endpoint.
    server.route("/other/linux/x86_64", {200, feed_answer(server, signature).dump()});
    ScopedEnv endpoint("TOVREL_UPDATE_ENDPOINT", server.url("/other/{{target}}/{{arch}}").c_str());
    const auto info = update_check(pending, settings);
    ASSERT_TRUE(info && *info);
    EXPECT_TRUE(server.requests().back().starts_with("GET /other/linux/x86_64 HTTP/1.1"));
  }
  // The overrides ended with their blocks, so this check is back to the configured http address.
  settings.allow_http = false;
  EXPECT_EQ(update_check(pending, settings),
            std::unexpected(fmt::format("update endpoint `{}` must be an https address", settings.endpoints[0])));
  EXPECT_EQ(update_check(pending, {.pubkey = key.public_key(), .current_version = "1.9.11"}),
            std::unexpected(std::string("no update endpoint is configured")));
}

// The cap is inclusive: 4096 bytes pass a limit of 4096 and fail one of 1000.
TEST_F(UpdateFeedTest, DownloadsAreCappedInSize) {
  server.route("/big", {200, std::string(4096, 'x')});
  const auto capped = http_get({.url = server.url("/big"), .max_body_bytes = 1000, .allow_http = true});
  EXPECT_EQ(capped, std::unexpected(fmt::format("the answer from {} is larger than 1000 bytes", server.url("/big"))));
  const auto fits = http_get({.url = server.url("/big"), .max_body_bytes = 4096, .allow_http = true});
  ASSERT_TRUE(fits);
  EXPECT_EQ(fits->body.size(), 4096u);
}

// The commands as the page calls them: the configured key (the build's test key) and the
// dispatcher's rows and the updater plug-in over one managed update state.
class UpdateCommandsTest : public UpdateFeedTest {
 protected:
  // The base part comes first, as it makes the server and signature. State and plug-in are then
  // registered before a test makes its first call.
  void SetUp() override {
    UpdateFeedTest::SetUp();
    auto& state = app.handle().internals();
    // The app and the test share one object, so a test can see what a command stored. The base
    // class's `pending` plays no part here.
    state.managed[typeid(PendingUpdate)] = managed;
    state.plugins.push_back(make_updater_plugin());
  }

  // Only the tests trust the fixture key; the build itself has no key unless a release passes one.
  test::HeadlessApp app{test::context_with_update_key(), handle_invoke};
  std::shared_ptr<PendingUpdate> managed = std::make_shared<PendingUpdate>();
};

// Endpoint and update record are both in place, so the missing key is the one thing that can stop
// the commands. update_install gives the same message though nothing is downloaded, which shows
// the key is checked before the state.
TEST_F(UpdateCommandsTest, ABuildWithoutAKeyFetchesNothing) {
  test::HeadlessApp keyless{test::context_with_update_key(""), handle_invoke};
  auto& state = keyless.handle().internals();
  state.managed[typeid(PendingUpdate)] = managed;
  state.plugins.push_back(make_updater_plugin());
  ScopedEnv endpoint("TOVREL_UPDATE_ENDPOINT",
                     server.url("/api/desktop/update/{{target}}/{{current_version}}").c_str());
  managed->set_update(UpdateRecord{.version = "2.0.0", .download_url = server.url("/packages/Tovrel-2.0.0")});

  for (const char* command : {"update_check", "update_download", "update_install", "plugin:updater|check",
                              "plugin:updater|download", "plugin:updater|download_and_install"}) {
    SCOPED_TRACE(command);
    const auto answer = keyless.call(command);
    ASSERT_TRUE(answer);
    EXPECT_FALSE(answer->ok);
    EXPECT_EQ(answer->value, "this build has no update key");
  }
  // Neither the feed nor the package was asked for.
  EXPECT_TRUE(server.requests().empty());
}

TEST_F(UpdateCommandsTest, ChecksDownloadsAndRefusesThroughTheBridge) {
  // Signs with the secret half of the configured key. The fixture's own `key` is a new pair that
  // the app does not accept.
  SigningKey release(dir, "configured", std::filesystem::path(TOVREL_FIXTURES_DIR) / "update/test.key");
  serve_feed(feed_answer(server, release.sign(kPackage)));
  // The app does not see the test's `settings`, so the variable leads it to the loopback server.
  // The served path ends in 1.9.11, so the app's context has to carry that version.
  ScopedEnv endpoint("TOVREL_UPDATE_ENDPOINT",
                     server.url("/api/desktop/update/{{target}}/{{current_version}}").c_str());

  // Before a check there is no record, and before a download no package; each command names the
  // step that is missing.
  const auto early = app.call("update_download");
  ASSERT_TRUE(early);
  EXPECT_EQ(early->value, "no update checked");
  const auto no_install = app.call("update_install");
  ASSERT_TRUE(no_install);
  EXPECT_EQ(no_install->value, "no update downloaded");

  // Both command names give the same answer and fill the same state, so the download below works
  // after either.
  for (const char* check : {"update_check", "plugin:updater|check"}) {
    const auto info = app.call(check);
    ASSERT_TRUE(info && info->ok) << check << ": " << (info ? info->value.dump() : "no answer");
    EXPECT_EQ(info->value["version"], "2.0.0");
    EXPECT_EQ(info->value["current_version"], "1.9.11");
  }
  const auto downloaded = app.call("update_download");
  ASSERT_TRUE(downloaded && downloaded->ok) << (downloaded ? downloaded->value.dump() : "no answer");
  EXPECT_EQ(downloaded->value, kPackage.size());
  EXPECT_TRUE(managed->has_package());

  serve_feed(feed_answer(server, signature));  // signed with a key other than the configured one
  // The check passes because it does not verify the signature; that happens when the package is
  // downloaded.
  ASSERT_TRUE(app.call("update_check")->ok);
  const auto refused = app.call("plugin:updater|download");
  ASSERT_TRUE(refused);
  EXPECT_FALSE(refused->ok);
  EXPECT_TRUE(refused->value.get<std::string>().starts_with("the update was signed with another key"));
  // The check dropped the package downloaded before, and the refused one was not stored in its
  // place.
  EXPECT_FALSE(managed->has_package());
}

}  // namespace
}  // namespace tovrel
