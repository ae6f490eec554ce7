/*
 * Reads and writes real files through host_read_file and host_write_file, and tests the base64 and
 * MIME type helpers by themselves. The reading half covers the window set by offset and limit, the
 * choice between text and base64, and refusals made before a file is opened. The writing half
 * covers decoding, folder creation and whole replacement, and checks the disk after failures as
 * well as the answers. Two tests go further: one swaps a folder for a link while writes run, the
 * other watches a folder for files that appear only briefly.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdio.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <thread>

#include "host_tools/file_tools.hpp"
#include "support/host_home.hpp"

namespace tovrel::host_tools {
namespace {

namespace fs = std::filesystem;
using test::HostHome;
using test::read_file;

// 10,485,760 bytes: larger than both the default read of 1,000,000 and the cap of 8,000,000, so
// either limit shows.
constexpr uint64_t kTenMiB = 10 * 1024 * 1024;

// Turns a refusal into "!" plus its text and a success into an empty string, so an unexpected
// success fails the comparison instead of reading a missing error.
std::string result_text(const std::expected<ReadFileOutput, std::string>& result) {
  return result ? "" : "!" + result.error();
}

TEST(HostReadFile, ReadsAWindowOfALargeFile) {
  HostHome home;
  std::string bytes(kTenMiB, 'x');
  // A repeating alphabet instead of one letter, so a window that starts a few bytes off has
  // different content.
  for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>('a' + i % 26);
  home.write("big.txt", bytes);

  struct Case {
    const char* name;
    std::optional<uint64_t> offset, limit;
    size_t expected_length;
    bool truncated;
  };
  // truncated means that bytes remain after the window. So limit 0 is truncated though it returns
  // nothing, while an offset beyond the end is not. The last row starts at 10,485,760 - 8,000,000
  // = 2,485,760 and ends exactly at the end of the file.
  const Case cases[] = {
      {"defaults read one million bytes", std::nullopt, std::nullopt, 1000000, true},
      {"the end of the file", kTenMiB - 10, std::nullopt, 10, false},
      {"offset beyond the end", 20000000, std::nullopt, 0, false},
      {"limit is capped", std::nullopt, 20000000, 8000000, true},
      {"limit zero", 5, 0, 0, true},
      {"whole rest", kTenMiB - 8000000, 8000000, 8000000, false},
  };
  for (const auto& c : cases) {
    const auto result = host_read_file({.path = "~/big.txt", .offset = c.offset, .limit = c.limit}, home.app_data());
    ASSERT_TRUE(result) << c.name << ": " << result.error();
    EXPECT_EQ(result->path, (home / "big.txt").string()) << c.name;
    EXPECT_EQ(result->encoding, "utf8") << c.name;
    EXPECT_EQ(result->mime_type, "text/plain") << c.name;
    EXPECT_EQ(result->size_bytes, kTenMiB) << c.name;
    EXPECT_EQ(result->truncated, c.truncated) << c.name;
    // substr throws when the start lies beyond the size. Clamped, offset 20,000,000 becomes
    // 10,485,760 and gives the expected empty string.
    const size_t offset = std::min<uint64_t>(c.offset.value_or(0), bytes.size());
    EXPECT_EQ(result->content, bytes.substr(offset, c.expected_length)) << c.name;
  }
}

TEST(HostReadFile, AnswersTextOrBase64) {
  HostHome home;
  struct Case {
    const char* file;
    std::string bytes;
    std::optional<uint64_t> limit;
    std::string encoding, content, mime_type;
  };
  // The choice depends on the bytes read, not on the whole file: a limit of 1 cuts "é" after 0xC3,
  // which is no valid UTF-8 alone and comes back as "ww==". The SVG is valid text but is sent as
  // base64 because of its type. A byte order mark and a zero byte do not stop a file from being
  // text. Strings holding a zero byte are built with a length, since a plain literal would end
  // there.
  const Case cases[] = {
      {"notes.MD", "h\xC3\xA9llo", std::nullopt, "utf8", "h\xC3\xA9llo", "text/markdown"},
      {"cut.txt", "\xC3\xA9", 1, "base64", "ww==", "text/plain"},
      {"picture.svg", "<svg/>", std::nullopt, "base64", "PHN2Zy8+", "image/svg+xml"},
      {"data.bin", std::string("\xFF\x00", 2), std::nullopt, "base64", "/wA=", "application/octet-stream"},
      {"bom.json", std::string("\xEF\xBB\xBFhi\0", 6), std::nullopt, "utf8", std::string("\xEF\xBB\xBFhi\0", 6),
       "application/json"},
      {"empty.csv", "", std::nullopt, "utf8", "", "text/csv"},
  };
  for (const auto& c : cases) {
    home.write(c.file, c.bytes);
    const auto result =
        host_read_file({.path = std::string("~/") + c.file, .offset = {}, .limit = c.limit}, home.app_data());
    ASSERT_TRUE(result) << c.file << ": " << result.error();
    EXPECT_EQ(result->encoding, c.encoding) << c.file;
    EXPECT_EQ(result->content, c.content) << c.file;
    EXPECT_EQ(result->mime_type, c.mime_type) << c.file;
  }
}

TEST(HostReadFile, MimeTypeFollowsTheLastExtension) {
  // Only the part after the last dot counts, without case, so archive.tar.gz is judged by "gz"
  // alone. A name that merely starts with a dot, like ".md", has no extension, and neither has one
  // that ends in a dot.
  const std::pair<const char*, const char*> cases[] = {
      {"notes.MD", "text/markdown"},
      {".md", "application/octet-stream"},
      {"README", "application/octet-stream"},
      {"archive.tar.gz", "application/octet-stream"},
      {"photo.JPEG", "image/jpeg"},
      {"photo.jpg", "image/jpeg"},
      {"trailing.", "application/octet-stream"},
      {"report.pbix", "application/x-powerbi"},
      {"a.b.zip", "application/zip"},
      {"x.webp", "image/webp"},
  };
  for (const auto& [name, type] : cases) EXPECT_EQ(mime_type_for(name), type) << name;
}

TEST(HostReadFile, RefusesWhatIsNoRegularFileBeforeReading) {
  HostHome home;
  fs::create_directories(home / "docs");
  // Opening a pipe for reading waits until someone opens it for writing, and nobody does here, so
  // the file type must be checked before an open that can block.
  ASSERT_EQ(mkfifo((home / "pipe").c_str(), 0600), 0);
  // The .ssh folder lies one level down, showing that it is blocked anywhere in the path and not
  // just directly under home.
  home.write("secret/.ssh/id", "key");

  const auto started = std::chrono::steady_clock::now();
  EXPECT_EQ(result_text(host_read_file({.path = "~/pipe"}, home.app_data())),
            home.expand("!{home}/pipe is not a regular file"));
  EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(5));

  EXPECT_EQ(result_text(host_read_file({.path = "~/docs"}, home.app_data())),
            home.expand("!{home}/docs is a directory \u2014 use host_list_dir"));
  EXPECT_EQ(result_text(host_read_file({.path = "~/missing.txt"}, home.app_data())),
            "!cannot stat file: No such file or directory (os error 2)");
  EXPECT_EQ(result_text(host_read_file({.path = "~/secret/.ssh/id"}, home.app_data())),
            home.expand("!access to credential and key material is blocked on this machine: {home}/secret/.ssh/id"));
  // The folder is reported although the offset is impossible, so the type check comes before the
  // seek.
  EXPECT_EQ(result_text(host_read_file({.path = "~/docs", .offset = UINT64_MAX}, home.app_data())),
            home.expand("!{home}/docs is a directory \u2014 use host_list_dir"));

  home.write("small.txt", "0123456789");
  // As a signed 64-bit file position this offset is negative, which seeking refuses with error 22.
  // An offset that is merely beyond the end gives an empty answer instead.
  EXPECT_EQ(result_text(host_read_file({.path = "~/small.txt", .offset = UINT64_MAX}, home.app_data())),
            "!cannot seek: Invalid argument (os error 22)");
  // Root may read a file whatever its permission bits say, so this refusal cannot be produced when
  // the tests run as root.
  if (geteuid() != 0) {
    fs::permissions(home / "small.txt", fs::perms::none);
    EXPECT_EQ(result_text(host_read_file({.path = "~/small.txt"}, home.app_data())),
              "!cannot open file: Permission denied (os error 13)");
  }
}

TEST(HostWriteFile, Base64IsDecodedStrictly) {
  // Symbols are reported by character code, so 61 is "=" and 10 a line break, with offsets counted
  // from 0. One symbol left over after groups of four, as in "Q" or "QUJDR", carries 6 bits and
  // cannot make a byte. In "QR==" the R has the value 17, binary 010001; its low four bits are not
  // used by the single decoded byte and must be zero, so it is refused.
  const std::pair<std::string, std::string> cases[] = {
      {"aGk=", "hi"},
      {"", ""},
      {"aGVsbG8h", "hello!"},
      {"aGk", "!Invalid padding"},
      {"QQ=", "!Invalid padding"},
      {"aG\nk=", "!Invalid symbol 10, offset 2."},
      {"a===", "!Invalid symbol 61, offset 1."},
      {"aG=k", "!Invalid symbol 61, offset 2."},
      {"aGk=aGk=", "!Invalid symbol 61, offset 3."},
      {"Q", "!Invalid input length: 1"},
      {"QUJDR", "!Invalid input length: 5"},
      {"QR==", "!Invalid last symbol 82, offset 1."},
      {"aGVsbG8*", "!Invalid symbol 42, offset 7."},
  };
  for (const auto& [text, expected] : cases) {
    const auto decoded = decode_base64(text);
    EXPECT_EQ(decoded ? *decoded : "!" + decoded.error(), expected) << text;
  }
  // Covers every byte value. 256 is 85 * 3 + 1, so the round trip also goes through a padded last
  // group.
  const std::string all_bytes = [] {
    std::string bytes;
    for (int i = 0; i < 256; ++i) bytes += static_cast<char>(i);
    return bytes;
  }();
  EXPECT_EQ(decode_base64(encode_base64(all_bytes)), all_bytes);
}

TEST(HostWriteFile, WritesTextOrBase64AndCreatesFolders) {
  HostHome home;
  struct Case {
    const char* path;
    std::string content;
    std::optional<std::string> encoding;
    std::string expected_bytes;
  };
  // Blanks around base64 content are dropped before decoding, although the decoder itself refuses
  // a line break. The encoding name is matched with case: "Base64" is not recognised and the text
  // is written as it stands. Text keeps its blanks.
  const Case cases[] = {
      {"~/new/dir/file.txt", "hello", std::nullopt, "hello"},
      {"~/b64.bin", " aGk=\n", "base64", "hi"},
      {"~/upper.txt", "aGk=", "Base64", "aGk="},
      {"~/spaces.txt", "  kept  ", "utf8", "  kept  "},
      {"~/empty.txt", "", std::nullopt, ""},
  };
  for (const auto& c : cases) {
    const auto result =
        host_write_file({.path = c.path, .content = c.content, .encoding = c.encoding}, home.app_data());
    ASSERT_TRUE(result) << c.path << ": " << result.error();
    // Skips the "~/" so that the rest can be joined to the home folder.
    const fs::path written = home / (c.path + 2);
    EXPECT_EQ(result->path, written.string());
    EXPECT_EQ(result->bytes_written, c.expected_bytes.size()) << c.path;
    EXPECT_EQ(read_file(written), c.expected_bytes) << c.path;
  }
}

TEST(HostWriteFile, ReplacesAFileWholeAndKeepsItsPermissions) {
  HostHome home;
  // Longer than the new content, so writing over it in place without cutting it would leave a
  // visible tail.
  const auto file = home.write("notes/a.txt", "old content that is longer");
  // A replacement file made with common default permissions would be readable by others, so
  // owner-only bits show whether the old ones were carried over.
  fs::permissions(file, fs::perms::owner_read | fs::perms::owner_write, fs::perm_options::replace);
  ASSERT_TRUE(host_write_file({.path = "~/notes/a.txt", .content = "new"}, home.app_data()));
  EXPECT_EQ(read_file(file), "new");
  EXPECT_EQ(fs::status(file).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);
  // Nothing of the temporary file stays beside it.
  EXPECT_EQ(std::distance(fs::directory_iterator(home / "notes"), fs::directory_iterator()), 1);
}

TEST(HostWriteFile, FailuresLeaveTheDiskAsItWas) {
  HostHome home;
  home.write("plain.txt", "x");
  // The target does not exist yet: a write that followed the link would create it outside home.
  fs::create_symlink(home.outside() / "created-through-link.txt", home / "dangling");
  fs::create_directories(home / "folder");

  // Decoding fails before the file is created, so no empty bad.bin is left behind.
  const auto refused = host_write_file({.path = "~/bad.bin", .content = "aGk", .encoding = "base64"}, home.app_data());
  EXPECT_EQ(refused.error(), "content is not valid base64: Invalid padding");
  EXPECT_FALSE(fs::exists(home / "bad.bin"));

  const auto outside = host_write_file({.path = "~/dangling", .content = "x"}, home.app_data());
  // The refusal names the place the link leads to, not the link, so the path was resolved before
  // it was judged.
  EXPECT_EQ(outside.error(), home.expand("path is outside the accessible area ({home}): "
                                         "{outside}/created-through-link.txt"));
  EXPECT_FALSE(fs::exists(home.outside() / "created-through-link.txt"));

  EXPECT_EQ(host_write_file({.path = "~/plain.txt/x", .content = "x"}, home.app_data()).error(),
            "cannot create directory: Not a directory (os error 20)");
  EXPECT_EQ(host_write_file({.path = "~/folder", .content = "x"}, home.app_data()).error(),
            "cannot write file: Is a directory (os error 21)");
  EXPECT_EQ(host_write_file({.path = "", .content = "x"}, home.app_data()).error(), "path is required");
}

TEST(HostWriteFile, MissingFoldersAreCreatedInsideHome) {
  HostHome home;
  fs::create_directories(home / "deep");
  const auto written = host_write_file({.path = "~/deep/a/b/c/file.txt", .content = "x"}, home.app_data());
  ASSERT_TRUE(written) << written.error();
  EXPECT_EQ(read_file(home / "deep/a/b/c/file.txt"), "x");
  // The second write finds the folders a, b and c already there, which must not count as a
  // failure.
  EXPECT_TRUE(host_write_file({.path = "~/deep/a/b/c/other.txt", .content = "y"}, home.app_data()));
}

TEST(HostWriteFile, ASwappedLinkDuringFolderCreationLeadsNowhereOutside) {
  // One thread swaps ~/a between a real folder and a link to a folder outside, as fast as it
  // can, while writes create new folders below ~/a: whatever each write answers, no folder may
  // appear outside.
  HostHome home;
  fs::create_directories(home / "a");
  fs::create_directories(home.outside() / "target");
  fs::create_symlink(home.outside() / "target", home / "swap");
  std::atomic<bool> stop = false;
  // RENAME_EXCHANGE swaps the two names in one step, so ~/a exists at every moment, either as the
  // folder or as the link, and a write never fails just because it is absent.
  std::thread swapper([&] {
    const auto a = (home / "a").string(), swap = (home / "swap").string();
    while (!stop) renameat2(AT_FDCWD, a.c_str(), AT_FDCWD, swap.c_str(), RENAME_EXCHANGE);
  });
  int written = 0;
  // A new folder name in each round makes every write that gets that far create folders, which is
  // the step the swap tries to mislead.
  for (int i = 0; i < 3000; ++i) {
    if (host_write_file({.path = "~/a/n" + std::to_string(i) + "/m/file.txt", .content = "x"}, home.app_data()))
      ++written;
  }
  // The swapping must have ended before the disk is examined, and a std::thread destroyed without
  // join would end the program.
  stop = true;
  swapper.join();
  // Looked up by its own path outside home, so it does not matter which way round the last swap
  // left ~/a.
  EXPECT_TRUE(fs::is_empty(home.outside() / "target")) << "folders were created outside HOME";
  EXPECT_GT(written, 0) << "no write got through: the race was not run";
}

// Reading the folder afterwards would miss a temporary file that was created and removed again, so
// inotify records creations as they happen.
TEST(HostWriteFile, AFolderIsRefusedBeforeAnyTemporaryFile) {
  HostHome home;
  fs::create_directories(home / "folder");
  // Without IN_NONBLOCK the read below would wait forever when nothing was created, which is the
  // expected case. With it, read returns -1.
  const int watch = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  ASSERT_GE(watch, 0);
  // Added after ~/folder was made, so that creation is not recorded. It covers home itself and not
  // the folders below.
  ASSERT_GE(inotify_add_watch(watch, home.path().c_str(), IN_CREATE), 0);
  EXPECT_EQ(host_write_file({.path = "~/folder", .content = "x"}, home.app_data()).error(),
            "cannot write file: Is a directory (os error 21)");
  // The kernel fills the buffer with inotify_event records, hence the alignment.
  alignas(inotify_event) char events[4096];
  EXPECT_LE(read(watch, events, sizeof events), 0) << "a file was created beside the folder";
  close(watch);
}

}  // namespace
}  // namespace tovrel::host_tools
