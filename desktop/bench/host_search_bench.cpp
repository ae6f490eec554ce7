// Times host_search_files over a wide tree: makes the tree under the folder given (unless it is
// there already), points HOME at it and prints one line per run.
#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "host_tools/dir_tools.hpp"

namespace {

namespace fs = std::filesystem;

// 200 folders of 999 files: 200,000 entries, just within the search's entry cap.
constexpr int kFolders = 200, kFilesPerFolder = 999;

// Files are created empty and closed at once, so descriptors do not pile up. Folders and files
// that already exist are accepted as they are.
bool make_tree(const fs::path& root) {
  for (int folder = 0; folder < kFolders; ++folder) {
    const fs::path dir = root / ("d" + std::to_string(folder));
    std::error_code error;
    fs::create_directories(dir, error);
    if (error) return false;
    for (int file = 0; file < kFilesPerFolder; ++file) {
      // Files 0, 10, up to 990 become .log: 100 per folder, 20,000 in the whole tree.
      const std::string name = "f" + std::to_string(file) + (file % 10 == 0 ? ".log" : ".txt");
      const int fd = open((dir / name).c_str(), O_CREAT | O_WRONLY | O_CLOEXEC, 0644);
      if (fd < 0) return false;
      close(fd);
    }
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s <tree folder> [runs]\n", argv[0]);
    return 2;
  }
  // Made absolute because it becomes HOME, which should not depend on the working directory.
  const fs::path root = fs::absolute(argv[1]);
  // Text that is not a number gives 0 from atoi and is raised to 1, so times is never empty when
  // front() is read below.
  const int runs = argc > 2 ? std::max(1, std::atoi(argv[2])) : 3;
  if (!fs::exists(root / "d0") && !make_tree(root)) {
    std::fprintf(stderr, "cannot make the tree under %s\n", root.c_str());
    return 1;
  }
  setenv("HOME", root.c_str(), 1);

  std::vector<double> times;
  for (int run = 0; run < runs; ++run) {
    const auto started = std::chrono::steady_clock::now();
    // The tree's names end in lower-case .log, so this upper-case pattern finds them only if case
    // is ignored. There are 20,000 candidates for at most 1000 results.
    const auto result =
        tovrel::host_tools::host_search_files({.path = "~", .pattern = "*.LOG", .max_results = 1000}, {});
    // Taken before the result is checked or printed, to keep output out of the timing.
    const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - started).count();
    if (!result) {
      std::fprintf(stderr, "search failed: %s\n", result.error().c_str());
      return 1;
    }
    times.push_back(ms);
    std::printf("host_search_files run %d: %.1f ms, %zu matches, truncated %s\n", run + 1, ms, result->matches.size(),
                result->truncated ? "true" : "false");
  }
  std::sort(times.begin(), times.end());
  // The added 1 counts the folder itself: 200 * (999 + 1) = 200,000 entries.
  std::printf("host_search_files best: %.1f ms over %d entries\n", times.front(), kFolders * (kFilesPerFolder + 1));
  return 0;
}
