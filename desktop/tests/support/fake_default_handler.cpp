/*
 * Registers a recording script as the handler for four URL schemes through files in a temporary
 * folder. The desktop entry names the script, mimeapps.list names the entry, and the XDG variables
 * lead to both. Addresses come back through the record file, which opened() reads afresh at each
 * call, so results from separate handler processes need no other channel.
 */
#include "support/fake_default_handler.hpp"

#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <sstream>
#include <thread>

#include "support/temp_dir.hpp"

namespace tovrel::test {
namespace {

// Made on first use and then shared, so the paths written by install() and the one read by
// opened() agree.
TempDir& home() {
  static TempDir folder;
  return folder;
}

}  // namespace

std::filesystem::path FakeDefaultHandler::record() { return home() / "opened.txt"; }

void FakeDefaultHandler::install() {
  const auto script =
      home().write("bin/record.sh", "#!/bin/sh\nprintf '%s\\n' \"$1\" >> '" + record().string() + "'\n");
  // The desktop entry runs the script by its path, which needs the execute bit.
  chmod(script.c_str(), 0755);
  home().write("data/applications/tovrel-test-handler.desktop",
               "[Desktop Entry]\nType=Application\nName=Test handler\nExec=" + script.string() +
                   " %u\nMimeType=x-scheme-handler/http;x-scheme-handler/https;x-scheme-handler/mailto;"
                   "x-scheme-handler/tel;\n");
  std::string defaults = "[Default Applications]\n";
  for (const char* scheme : {"http", "https", "mailto", "tel"}) {
    defaults += std::string("x-scheme-handler/") + scheme + "=tovrel-test-handler.desktop\n";
  }
  home().write("config/mimeapps.list", defaults);
  setenv("XDG_DATA_HOME", (home() / "data").c_str(), 1);
  setenv("XDG_CONFIG_HOME", (home() / "config").c_str(), 1);
}

std::vector<std::string> FakeDefaultHandler::opened() {
  std::vector<std::string> lines;
  std::istringstream text(read_file(record()));
  for (std::string line; std::getline(text, line);) lines.push_back(line);
  return lines;
}

std::vector<std::string> FakeDefaultHandler::settled(size_t count, std::chrono::milliseconds timeout) {
  using namespace std::chrono_literals;
  // With a count of 0 this loop ends at once, and the 300 ms below are all the time an unwanted
  // address has to show up.
  for (auto deadline = std::chrono::steady_clock::now() + timeout;
       opened().size() < count && std::chrono::steady_clock::now() < deadline;) {
    std::this_thread::sleep_for(20ms);
  }
  std::this_thread::sleep_for(300ms);
  auto lines = opened();
  std::ranges::sort(lines);
  return lines;
}

}  // namespace tovrel::test
