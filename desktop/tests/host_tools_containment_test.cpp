// Every tool that takes a path keeps to the profile folder: judged by where a path leads, not by
// how its text begins, and judged again on what was really opened.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include "host_tools/dir_tools.hpp"
#include "host_tools/exec.hpp"
#include "host_tools/file_tools.hpp"
#include "platform/files.hpp"
#include "support/host_home.hpp"

namespace tovrel::host_tools {
namespace {

namespace fs = std::filesystem;
using test::HostHome;

template <class T>
std::string answer_of(const std::expected<T, std::string>& result, const std::function<std::string(const T&)>& show) {
  return result ? show(*result) : "!" + result.error();
}

std::string names_of(const std::vector<DirEntry>& entries) {
  std::string names;
  for (const auto& entry : entries) names += (names.empty() ? "" : " ") + entry.name;
  return names;
}

// One row per tool: how it is called on a folder, and what it answers, reduced to one text. The
// own data folder plays no part here, so none is named.
struct Tool {
  const char* name;
  const char* leaf;  // the name the tool reaches inside the folder; "" for the folder itself
  std::function<std::string(const std::string& folder, const fs::path& app_data)> call;
};

const Tool kTools[] = {
    {"host_read_file", "/a.txt",
     [](const std::string& folder, const fs::path& app_data) {
       return answer_of<ReadFileOutput>(host_read_file({.path = folder + "/a.txt"}, app_data),
                                        [](const auto& out) { return "read " + out.content; });
     }},
    {"host_write_file", "/new.txt",
     [](const std::string& folder, const fs::path& app_data) {
       return answer_of<WriteFileOutput>(host_write_file({.path = folder + "/new.txt", .content = "x"}, app_data),
                                         [](const auto&) { return std::string("wrote"); });
     }},
    {"host_list_dir", "",
     [](const std::string& folder, const fs::path& app_data) {
       return answer_of<ListDirOutput>(host_list_dir({.path = folder}, app_data),
                                       [](const auto& out) { return "listed " + names_of(out.entries); });
     }},
    {"host_search_files", "",
     [](const std::string& folder, const fs::path& app_data) {
       return answer_of<SearchFilesOutput>(host_search_files({.path = folder, .pattern = "*.txt"}, app_data),
                                           [](const auto& out) { return "found " + names_of(out.matches); });
     }},
    {"host_exec", "",
     [](const std::string& folder, const fs::path& app_data) {
       return answer_of<ExecOutput>(host_exec({.command = "cat a.txt", .workdir = folder}, app_data),
                                    [](const auto& out) { return "ran " + out.stdout_text; });
     }},
};

TEST(HostToolsContainment, FoldersWhoseNamesBeginWithTheProfileFoldersNameLieOutside) {
  HostHome home;
  home.make_prefix_siblings();
  for (const char* suffix : HostHome::kPrefixSiblings) {
    const std::string sibling = home.path().string() + suffix;
    for (const auto& tool : kTools) {
      EXPECT_EQ(tool.call(sibling, home.app_data()),
                home.expand("!path is outside the accessible area ({home}): ") + sibling + tool.leaf)
          << tool.name << " in " << sibling;
    }
    EXPECT_FALSE(fs::exists(sibling + "/new.txt")) << sibling;
  }
}

// ~/a/b holds "inside"; {outside}/b holds "outside". Between the policy's verdict on a path under
// ~/a and the open, ~/a becomes a link to {outside}, so the open lands outside.
class SwappedBeforeOpen : public ::testing::Test {
 protected:
  SwappedBeforeOpen() {
    home.write("a/b/a.txt", "inside");
    fs::create_directories(home.outside() / "b");
    std::ofstream(home.outside() / "b" / "a.txt") << "outside";
  }
  ~SwappedBeforeOpen() override { platform::set_before_open_hook({}); }

  void swap_at_first_open() {
    platform::set_before_open_hook([this, swapped = false](const fs::path&) mutable {
      if (std::exchange(swapped, true)) return;
      fs::rename(home / "a", home / "a-before");
      fs::create_directory_symlink(home.outside(), home / "a");
    });
  }

  HostHome home;
};

TEST_F(SwappedBeforeOpen, EachToolRefusesWhatItReallyOpened) {
  struct Row {
    const char* tool;
    std::string unswapped, swapped;
  };
  const Row rows[] = {
      {"host_read_file", "read inside", "!path is outside the accessible area ({home}): {outside}/b/a.txt"},
      {"host_write_file", "wrote", "!path is outside the accessible area ({home}): {outside}/b/new.txt"},
      {"host_list_dir", "listed a.txt", "!path is outside the accessible area ({home}): {outside}/b"},
      // A search leaves out a folder it may not enter rather than failing.
      {"host_search_files", "found a.txt", "found "},
      {"host_exec", "ran inside", "!path is outside the accessible area ({home}): {outside}/b"},
  };
  for (const auto& row : rows) {
    const auto tool = std::find_if(std::begin(kTools), std::end(kTools),
                                   [&](const Tool& t) { return std::string(t.name) == row.tool; });
    ASSERT_NE(tool, std::end(kTools));
    // The same call reaches ~/a/b when nothing moves, so a refusal below is the second check's.
    EXPECT_EQ(tool->call("~/a/b", home.app_data()), row.unswapped) << row.tool;
    fs::remove(home / "a/b/new.txt");

    swap_at_first_open();
    EXPECT_EQ(tool->call("~/a/b", home.app_data()), home.expand(row.swapped)) << row.tool;
    platform::set_before_open_hook({});
    EXPECT_FALSE(fs::exists(home.outside() / "b" / "new.txt")) << row.tool;
    fs::remove(home.outside() / "b" / "new.txt");
    fs::remove(home / "a");
    fs::rename(home / "a-before", home / "a");
  }
}

}  // namespace
}  // namespace tovrel::host_tools
