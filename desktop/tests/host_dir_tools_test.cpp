/*
 * Runs host_list_dir and host_search_files on real folder trees built under a HostHome, and
 * NamePattern on its own. Files and links are stamped with fixed times where it matters, because
 * listings report times and searches sort by them. The search tests share the SearchTree fixture,
 * which builds a new tree for each test, so a test can add files without disturbing the others.
 * Refusals are compared as whole texts, with {home} filled in by HostHome.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "host_tools/dir_tools.hpp"
#include "support/host_home.hpp"

namespace tovrel::host_tools {
namespace {

namespace fs = std::filesystem;
using test::HostHome;

// Stamps the access and modification times alike. AT_SYMLINK_NOFOLLOW makes a link take the time
// itself; otherwise stamping a link would change its target, and fail if the target were missing.
// A failed ASSERT leaves only this helper, not the calling test.
void set_modified(const fs::path& path, time_t seconds) {
  const timespec times[2] = {{seconds, 0}, {seconds, 0}};
  ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW), 0) << path;
}

std::vector<std::string> names(const std::vector<DirEntry>& entries) {
  std::vector<std::string> out;
  for (const auto& entry : entries) out.push_back(entry.name);
  return out;
}

using Names = std::vector<std::string>;

TEST(HostListDir, FoldersFirstThenNamesByByte) {
  HostHome home;
  home.write("d/b.txt", "bb");
  home.write("d/A", "");
  home.write("d/.env", "x");
  fs::create_directories(home / "d" / "a");
  fs::create_directories(home / "d" / ".git");

  const auto plain = host_list_dir({.path = "~/d"}, home.app_data());
  ASSERT_TRUE(plain) << plain.error();
  EXPECT_EQ(plain->path, (home / "d").string());
  // Folders come first, so "a" leads although its byte 0x61 is above the 0x41 of "A". Among the
  // files, "A" sorts before "b.txt" (0x62).
  EXPECT_EQ(names(plain->entries), (Names{"a", "A", "b.txt"}));
  EXPECT_TRUE(plain->entries[0].is_dir);
  EXPECT_EQ(plain->entries[0].size_bytes, 0u);
  EXPECT_EQ(plain->entries[2].path, (home / "d" / "b.txt").string());
  EXPECT_EQ(plain->entries[2].size_bytes, 2u);

  const auto hidden = host_list_dir({.path = "~/d", .include_hidden = true}, home.app_data());
  ASSERT_TRUE(hidden);
  // The dot is 0x2E, below the letters, so hidden names lead their own group: .git among the
  // folders, .env among the files.
  EXPECT_EQ(names(hidden->entries), (Names{".git", "a", ".env", "A", "b.txt"}));
}

TEST(HostListDir, EntriesAreTakenAsListedWithoutFollowingLinks) {
  HostHome home;
  fs::create_directories(home / "d" / "real");
  fs::create_directory_symlink("real", home / "d" / "link");
  // One day before 1970. The output time is unsigned, so the listing is expected to give 0 and not
  // a huge wrapped number.
  set_modified(home.write("d/old.txt", "x"), -86400);
  set_modified(home / "d" / "link", 1700000000);
  // The byte 0xFF never occurs in valid UTF-8, so the listed name must carry U+FFFD in its place.
  home.write(std::string("d/bad\xff"), "");

  const auto listed = host_list_dir({.path = "~/d"}, home.app_data());
  ASSERT_TRUE(listed) << listed.error();
  ASSERT_EQ(names(listed->entries), (Names{"real", "bad\uFFFD", "link", "old.txt"}));
  const DirEntry& link = listed->entries[2];
  // A link to a folder counts as a file here, which also puts it after "real" in the order.
  EXPECT_FALSE(link.is_dir);
  EXPECT_EQ(link.size_bytes, 4u);  // the link's own size: its target's name
  EXPECT_EQ(link.modified_unix, 1700000000u);
  // The path carries the replacement character as well, so it shows the file but no longer spells
  // its real name on disk.
  EXPECT_EQ(listed->entries[1].path, (home / "d").string() + "/bad\uFFFD");
  EXPECT_EQ(listed->entries[3].modified_unix, 0u);
}

TEST(HostListDir, RefusesWhatCannotBeListed) {
  HostHome home;
  home.write("file.txt", "x");
  EXPECT_EQ(host_list_dir({.path = "~/file.txt"}, home.app_data()).error(),
            "cannot list directory: Not a directory (os error 20)");
  EXPECT_EQ(host_list_dir({.path = "~/missing"}, home.app_data()).error(),
            "cannot list directory: No such file or directory (os error 2)");
  EXPECT_EQ(host_list_dir({.path = "/"}, home.app_data()).error(),
            home.expand("path is outside the accessible area ({home}): /"));
}

// Runs the matcher alone, including patterns such as the empty one that a search refuses before
// matching.
TEST(HostSearchFiles, PatternsMatchWholeNamesWithoutCase) {
  struct Case {
    const char* pattern;
    const char* name;
    bool matches;
  };
  // A star takes any run of characters, even none, so "*.*" matches "a." and ".env" but not
  // "README", which has no dot. A question mark takes exactly one character, not one byte: "é" is
  // two bytes in UTF-8 and still matches. In "*ab" against "aab" the star must first take one "a",
  // so a matcher that never goes back would fail. Blanks and square brackets stand for themselves.
  const Case cases[] = {
      {"*", "anything.txt", true},
      {"*.TXT", "notes.txt", true},
      {"a?c", "abc", true},
      {"a?c", "ac", false},
      {"a?c", "abbc", false},
      {"*.*", "a.", true},
      {"*.*", ".env", true},
      {"*.*", "README", false},
      {" *.txt", "notes.txt", false},
      {" *.txt", " notes.txt", true},
      {"*a*b*", "xxaxxbxx", true},
      {"*a*b", "abab", true},
      {"*ab", "aab", true},
      {"ÉTÉ*", "été.md", true},
      {"?", "é", true},
      {"notes", "notes.txt", false},
      {"*notes", "my notes", true},
      {"[ab]", "a", false},
      {"*", "", true},
      {"", "", true},
      {"a*", "b", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(NamePattern(c.pattern).matches(c.name), c.matches) << c.pattern << " ~ " << c.name;
  }
}

// Holds a tree in which what must be found and what must be skipped differ by folder name, link or
// time. Found files are older than the skipped ones, so a skipped file let in by mistake would
// head the results.
class SearchTree : public ::testing::Test {
 protected:
  SearchTree() {
    // The numbers are modification times in seconds. Skipped folders are told by exact case:
    // target and node_modules are passed over at 999, while Target and Node_Modules are searched
    // and give the two found.txt at 10.
    const std::pair<const char*, time_t> files[] = {
        {"tree/root.txt", 100},
        {"tree/a/one.txt", 300},
        {"tree/a/deep/two.txt", 200},
        {"tree/b/three.txt", 100},
        {"tree/b/.hidden.txt", 50},
        {"tree/Target/found.txt", 10},
        {"tree/Node_Modules/found.txt", 10},
        {"tree/target/skipped.txt", 999},
        {"tree/node_modules/skipped.txt", 999},
        {"tree/__pycache__/skipped.txt", 999},
        {"tree/.git/skipped.txt", 999},
        {"tree/credentials/skipped.txt", 999},
        {"tree/plain/id_rsa", 5},
        {"tree/notes.md", 100},
    };
    for (const auto& [file, time] : files) set_modified(home.write(file, "x"), time);
    home.write("outside-tree.txt", "x");
    // Named like a text file but leading to a folder outside home, so the name can match while
    // secret.txt behind it must stay out of reach.
    fs::create_directory_symlink(home.outside(), home / "tree" / "out.txt");
    std::ofstream(home.outside() / "secret.txt") << "x";
    // Points back at its own folder; a walk that followed it would meet the same files again and
    // again.
    fs::create_directory_symlink(".", home / "tree" / "a" / "loop");
    // Stamped last in time, at 1, so both links sort behind the files in the results.
    set_modified(home / "tree" / "out.txt", 1);
    set_modified(home / "tree" / "a" / "loop", 1);
  }

  // Leaving max_results out asks for the tool's own default, which is 100.
  std::expected<SearchFilesOutput, std::string> search(const std::string& pattern,
                                                       std::optional<uint64_t> max_results = std::nullopt) {
    return host_search_files({.path = "~/tree", .pattern = pattern, .max_results = max_results}, home.app_data());
  }

  HostHome home;
};

TEST_F(SearchTree, FindsFilesNewestFirstAndSkipsWhatItMust) {
  const auto all = search("*");
  ASSERT_TRUE(all) << all.error();
  EXPECT_FALSE(all->truncated);
  const auto found = names(all->matches);
  // Newest first; equal times keep the walk's order, which finishes each folder before the
  // folders found in it (root.txt and notes.md come before three.txt).
  ASSERT_EQ(found.size(), 11u) << testing::PrintToString(found);
  // root.txt and notes.md share time 100 and one folder, so their order at positions 2 and 3
  // depends on how the file system lists them and is not checked.
  EXPECT_EQ(Names(found.begin(), found.begin() + 2), (Names{"one.txt", "two.txt"}));
  EXPECT_EQ(found[4], "three.txt");
  EXPECT_EQ(Names(found.begin() + 5, found.end()),
            (Names{".hidden.txt", "found.txt", "found.txt", "id_rsa", "out.txt", "loop"}));
  for (const auto& match : all->matches) EXPECT_FALSE(match.is_dir) << match.name;
  EXPECT_EQ(all->matches[0].path, (home / "tree" / "a" / "one.txt").string());
}

TEST_F(SearchTree, LinksAreMatchedByNameButNeverEntered) {
  // This file exists only behind the out.txt link, so a match would mean the link was entered.
  const auto secret = search("secret.txt");
  ASSERT_TRUE(secret);
  EXPECT_TRUE(secret->matches.empty());
  const auto out = search("OUT.TXT");
  ASSERT_EQ(out->matches.size(), 1u);
  EXPECT_EQ(out->matches[0].path, (home / "tree" / "out.txt").string());
}

TEST_F(SearchTree, AnswerAndWalkAreCapped) {
  // A cap of 0 is raised to 1: the newest match comes back, and truncated tells that others were
  // left out.
  const auto one = search("*.txt", 0);
  ASSERT_TRUE(one);
  EXPECT_EQ(names(one->matches), (Names{"one.txt"}));
  EXPECT_TRUE(one->truncated);

  // Reaching the cap exactly is not truncation; there is just one .md file, so nothing was
  // dropped.
  const auto exact = search("*.md", 1);
  EXPECT_EQ(names(exact->matches), (Names{"notes.md"}));
  EXPECT_FALSE(exact->truncated);

  const auto capped =
      search_files({.path = "~/tree", .pattern = "no such name", .max_results = {}}, home.app_data(), 3);
  ASSERT_TRUE(capped);
  EXPECT_TRUE(capped->matches.empty());
  EXPECT_TRUE(capped->truncated);

  // With 1100 matching files, a request for 5000 is held to the upper limit of 1000, and a request
  // without a number gets the default of 100.
  for (int i = 0; i < 1100; ++i) home.write("many/f" + std::to_string(i), "");
  const auto most = host_search_files({.path = "~/many", .pattern = "f*", .max_results = 5000}, home.app_data());
  EXPECT_EQ(most->matches.size(), 1000u);
  EXPECT_TRUE(most->truncated);
  const auto usual = host_search_files({.path = "~/many", .pattern = "f*"}, home.app_data());
  EXPECT_EQ(usual->matches.size(), 100u);
}

TEST_F(SearchTree, RefusalsAndEmptyAnswers) {
  // A pattern of blanks alone is refused, although blanks beside other characters count as part of
  // the pattern.
  EXPECT_EQ(search("   ").error(), "pattern is required");
  EXPECT_EQ(host_search_files({.path = "/", .pattern = "*"}, home.app_data()).error(),
            home.expand("path is outside the accessible area ({home}): /"));
  // Starting from a file is not an error; there is nothing below it to walk, so the answer is
  // empty and complete.
  const auto from_file = host_search_files({.path = "~/tree/root.txt", .pattern = "*"}, home.app_data());
  ASSERT_TRUE(from_file);
  EXPECT_TRUE(from_file->matches.empty());
  EXPECT_FALSE(from_file->truncated);
}

TEST(HostSearchFiles, StopsAtTheEntryCapOfARealTree) {
  // Memory-backed when the machine has it: 200,000 files are made quickly there.
  std::error_code error;
  const bool shm = fs::is_directory("/dev/shm", error) && access("/dev/shm", W_OK) == 0;
  // Must stand before HostHome, so that the home folder can be made in the chosen place.
  test::ScopedEnv temp("TMPDIR", shm ? "/dev/shm" : nullptr);
  HostHome home;
  // Gives 200 * 1001 = 200,200 files plus 200 folders. The name f1000 occurs once per folder, at
  // most 200 matches, far below the 1000 asked for, so truncated can only come from the entry cap.
  constexpr int kFolders = 200, kFilesPerFolder = 1001;
  for (int folder = 0; folder < kFolders; ++folder) {
    const fs::path dir = home / "wide" / ("d" + std::to_string(folder));
    fs::create_directories(dir);
    for (int file = 0; file < kFilesPerFolder; ++file) {
      const int fd = open((dir / ("f" + std::to_string(file))).c_str(), O_CREAT | O_WRONLY | O_CLOEXEC, 0644);
      ASSERT_GE(fd, 0);
      close(fd);
    }
  }
  const auto result = host_search_files({.path = "~/wide", .pattern = "f1000", .max_results = 1000}, home.app_data());
  ASSERT_TRUE(result) << result.error();
  // Fewer matches than asked for, yet cut short: the walk stopped at its entry cap.
  EXPECT_LE(result->matches.size(), static_cast<size_t>(kFolders));
  EXPECT_TRUE(result->truncated);
}

}  // namespace
}  // namespace tovrel::host_tools
