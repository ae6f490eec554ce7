/*
 * Checks which path texts PathPolicy accepts, what they resolve to, and the exact wording of each
 * refusal. The fixture lays out a profile folder and a folder outside it, tied together by links
 * that lead in, out, to nothing and round in a circle. Most tests are tables run through check,
 * which builds a policy, resolves the expanded text and compares a single string. Tests that need
 * another HOME or another data folder set it up first and then use the same check.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "host_tools/path_policy.hpp"
#include "support/host_home.hpp"

namespace tovrel::host_tools {
namespace {

namespace fs = std::filesystem;
using test::HostHome;
using test::ScopedEnv;

// Both text and expected go through home.expand before use, so rows can write {home} and {outside}
// for folders whose real paths are known only at run time.
struct Case {
  const char* name;
  std::string text;
  std::string expected;  // the resolved path, or the error text after "!"
};

class PathPolicyTest : public ::testing::Test {
 protected:
  PathPolicyTest() {
    fs::create_directories(home / "docs");
    fs::create_directories(home / "p" / "Credentials");
    fs::create_directories(home.outside() / "shared");
    fs::create_directory_symlink(home.outside(), home / "out");
    // Leads from outside back into the profile folder: {outside}/in/a.txt has to come out as
    // {home}/docs/a.txt and be accepted.
    fs::create_directory_symlink(home / "docs", home.outside() / "in");
    // The target does not exist, so a resolver that treats it like any missing name would report a
    // path inside home. The link has to be followed even though nothing is at its end.
    fs::create_symlink(home.outside() / "nothing" / "new.txt", home / "dangling");
    // A relative target counts from the folder that holds the link, here the profile folder, so
    // this one ends at {home}/docs/new.txt.
    fs::create_symlink("docs/new.txt", home / "dangling-inside");
    // The link names itself, so following it can't come to an end and the policy has to answer
    // with an error.
    fs::create_symlink("loop", home / "loop");
    // Gives a blocked folder a harmless name: ~/innocent/id must be judged, and reported, as
    // {home}/.ssh/id.
    fs::create_directory_symlink(".ssh", home / "innocent");
    home.make_prefix_siblings();
    fs::create_directory_symlink(home.path().string() + "-x", home / "to-sibling");
  }

  void check(const std::vector<Case>& cases) { check(cases, home.app_data()); }
  // A policy is built anew for each case, after the test body has changed HOME, so a ScopedEnv in
  // the test takes effect here.
  void check(const std::vector<Case>& cases, const fs::path& app_data) {
    for (const auto& c : cases) {
      const auto result = PathPolicy::current(app_data).resolve(home.expand(c.text));
      // The "!" keeps the two outcomes apart: a refusal can't pass for a resolved path, and a row
      // that expects one fails when the path is accepted.
      const std::string got = result ? result->string() : "!" + result.error();
      EXPECT_EQ(got, home.expand(c.expected)) << c.name;
    }
  }

  HostHome home;
};

// Missing names are kept as written after the part that exists, since tools also create files. A
// tilde stands for the profile folder only when alone or before a separator, so ~other/x is a
// plain relative name.
TEST_F(PathPolicyTest, ResolvesInsideTheProfileFolder) {
  check({
      {"tilde", "~", "{home}"},
      {"tilde with spaces", " ~ ", "{home}"},
      {"tilde slash", "~/", "{home}"},
      {"tilde backslash form", "~\\docs", "{home}/docs"},
      {"dot", ".", "{home}"},
      {"relative", "docs", "{home}/docs"},
      {"absolute inside", "{home}/docs/", "{home}/docs"},
      {"missing tail kept as given", "docs/Reports/deep/file.txt", "{home}/docs/Reports/deep/file.txt"},
      {"tilde name is relative", "~other/x", "{home}/~other/x"},
      {"dot dot settled", "docs/../docs/./a", "{home}/docs/a"},
      {"public key is no key", "~/id_rsa.pub", "{home}/id_rsa.pub"},
      {"other config folders", "~/.config/other/x", "{home}/.config/other/x"},
      {"link into home from outside", "{outside}/in/a.txt", "{home}/docs/a.txt"},
      {"dangling link inside leads inside", "~/dangling-inside", "{home}/docs/new.txt"},
  });
}

TEST_F(PathPolicyTest, HomeReachedThroughALinkStillHoldsItsFiles) {
  // As with /home -> /var/home: HOME names the folder through a link.
  const fs::path linked_home = home.outside() / "home-link";
  fs::create_directory_symlink(home.path(), linked_home);
  // Results come out under the real folder, while the refusal for an outside path quotes HOME as
  // it was set, link included. The block on credentials has to hold by this route as well.
  ScopedEnv through_link("HOME", linked_home.c_str());
  check({
      {"tilde path", "~/docs/a.txt", "{home}/docs/a.txt"},
      {"absolute through the link", linked_home.string() + "/docs", "{home}/docs"},
      {"credentials stay blocked", "~/.ssh/config",
       "!access to credential and key material is blocked on this machine: {home}/.ssh/config"},
      {"outside stays outside", "{outside}/shared",
       "!path is outside the accessible area (" + linked_home.string() + "): {outside}/shared"},
  });
}

TEST_F(PathPolicyTest, RefusesWhatLiesOutside) {
  const std::string parent = home.path().parent_path().string();
  check({
      {"empty", "", "!path is required"},
      {"white space", " \t\u3000", "!path is required"},
      {"parent", "..", "!path is outside the accessible area ({home}): " + parent},
      {"sibling", "~/../other", "!path is outside the accessible area ({home}): " + parent + "/other"},
      {"root", "/", "!path is outside the accessible area ({home}): /"},
      {"absolute outside", "/etc/passwd", "!path is outside the accessible area ({home}): /etc/passwd"},
      {"link out of home", "~/out/shared", "!path is outside the accessible area ({home}): {outside}/shared"},
      {"dangling link out of home", "~/dangling",
       "!path is outside the accessible area ({home}): {outside}/nothing/new.txt"},
      {"dot dot in a missing tail", "~/missing/../x", "!cannot resolve path: {home}/missing/../x"},
      {"link loop", "~/loop", "!cannot resolve path: {home}/loop"},
      {"NUL inside a name", std::string("~/.ssh\0/x", 9), "!cannot resolve path: {home}/" + std::string(".ssh\0/x", 7)},
      // Folders whose paths begin with the profile folder's path as text.
      {"prefix sibling -x", "{home}-x/a.txt", "!path is outside the accessible area ({home}): {home}-x/a.txt"},
      {"prefix sibling 2", "{home}2", "!path is outside the accessible area ({home}): {home}2"},
      {"missing tail in a prefix sibling", "{home}2/new/x.txt",
       "!path is outside the accessible area ({home}): {home}2/new/x.txt"},
      {"prefix sibling reached by dot dot", "~/../" + home.path().filename().string() + "-x/sub",
       "!path is outside the accessible area ({home}): {home}-x/sub"},
      {"link to a prefix sibling", "~/to-sibling/a.txt",
       "!path is outside the accessible area ({home}): {home}-x/a.txt"},
  });
}

// Names are compared without regard to case, yet the refusal shows them as written. A fragment
// also matches within longer names: mylibrary/keychainsold contains library/keychains and is
// blocked.
TEST_F(PathPolicyTest, BlocksCredentialMaterialInAnyCase) {
  const std::string blocked = "!access to credential and key material is blocked on this machine: ";
  check({
      {"ssh in capitals", "~/.SSH/config", blocked + "{home}/.SSH/config"},
      {"credentials folder", "~/p/Credentials/x", blocked + "{home}/p/Credentials/x"},
      {"private key", "~/id_rsa", blocked + "{home}/id_rsa"},
      {"fragment", "~/Library/Keychains", blocked + "{home}/Library/Keychains"},
      {"fragment inside a longer name", "~/mylibrary/keychainsold", blocked + "{home}/mylibrary/keychainsold"},
      {"gcloud", "~/.config/gcloud/token", blocked + "{home}/.config/gcloud/token"},
      {"link to a blocked folder", "~/innocent/id", blocked + "{home}/.ssh/id"},
      {"own data folder", "~/.config/dev.tovrel.desktop", blocked + "{home}/.config/dev.tovrel.desktop"},
      {"own token file", "~/.config/dev.tovrel.desktop/control.connection.json",
       blocked + "{home}/.config/dev.tovrel.desktop/control.connection.json"},
      {"webview data", "~/.config/dev.tovrel.desktop/webview/x",
       blocked + "{home}/.config/dev.tovrel.desktop/webview/x"},
      {"webview cache", "~/.config/dev.tovrel.desktop/webview-cache",
       blocked + "{home}/.config/dev.tovrel.desktop/webview-cache"},
  });
}

TEST_F(PathPolicyTest, OwnDataFolderIsBlockedWhereverItIs) {
  const auto elsewhere = home / "elsewhere";
  fs::create_directories(elsewhere / "dev.tovrel.desktop");
  fs::create_directory_symlink(elsewhere, home / "config-link");
  // The policy is given the data folder through config-link, while the row comes in by the real
  // folder, so the two match only once both are resolved. The usual place under .config is then no
  // longer special.
  check({{"through the link", "~/elsewhere/dev.tovrel.desktop/x",
          "!access to credential and key material is blocked on this machine: {home}/elsewhere/dev.tovrel.desktop/x"},
         {"default place is ordinary then", "~/.config/dev.tovrel.desktop", "{home}/.config/dev.tovrel.desktop"}},
        home / "config-link" / "dev.tovrel.desktop");
  // An empty data folder path must add no block; taken as a prefix it would match every path.
  check({{"unknown own folder blocks nothing more", "~/.config/dev.tovrel.desktop/x",
          "{home}/.config/dev.tovrel.desktop/x"}},
        {});
}

TEST_F(PathPolicyTest, WithoutHomeEveryFormFailsWithItsOwnText) {
  // A null value removes HOME. Each form then fails with a text of its own, so the caller can tell
  // a tilde from a relative or an absolute path.
  ScopedEnv unset("HOME", nullptr);
  check({
      {"tilde", "~", "!cannot resolve the home directory"},
      {"tilde path", "~/docs", "!cannot resolve the home directory"},
      {"relative", "docs", "!no working directory to resolve a relative path against"},
      {"absolute", "/tmp/x", "!no accessible directory is configured on this machine"},
  });
  ScopedEnv empty("HOME", "");
  check({{"empty counts as unset", "docs", "!no working directory to resolve a relative path against"}});
}

TEST_F(PathPolicyTest, NamesThatAreNotUtf8AreShownWithReplacementCharacters) {
  const std::string bad = "bad\xff";
  // The link's name and its target both hold the byte 0xFF, which is not valid UTF-8. The error
  // text has to stay valid, so the byte appears there as U+FFFD.
  fs::create_symlink("/etc/" + bad, home / bad);
  const auto policy = PathPolicy::current(home.app_data());
  const auto result = policy.resolve(home.path().string() + "/" + bad);
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error(), home.expand("path is outside the accessible area ({home}): /etc/bad\uFFFD"));

  // Nothing exists under this name and it lies inside home, so it is accepted; path_text makes the
  // same replacement when the path is shown.
  const auto inside = policy.resolve("~/x" + bad);
  ASSERT_TRUE(inside);
  EXPECT_EQ(path_text(*inside), home.expand("{home}/xbad\uFFFD"));
}

}  // namespace
}  // namespace tovrel::host_tools
