/*
 * Gives a test a temporary home folder, look-alike siblings beside it on request, and test texts
 * with the real paths filled in.
 */
#include "support/host_home.hpp"

#include <fstream>

namespace tovrel::test {
namespace {

void replace_all(std::string& text, const std::string& from, const std::string& to) {
  // The search goes on behind the inserted text, so a replacement that contains the pattern is not
  // expanded again. The pattern must not be empty, or the loop would not end.
  for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size())) {
    text.replace(at, from.size(), to);
  }
}

}  // namespace

// The folders are declared before the environment members, so home_ exists when its path is read
// here.
HostHome::HostHome()
    : home_env_("HOME", home_.path().c_str()), config_env_("XDG_CONFIG_HOME", (home_.path() / ".config").c_str()) {}

HostHome::~HostHome() {
  std::error_code ignored;
  for (const auto& sibling : siblings_) std::filesystem::remove_all(sibling, ignored);
}

void HostHome::make_prefix_siblings() {
  for (const char* suffix : kPrefixSiblings) {
    // Joined as text, not with the path operator: "/tmp/h" becomes "/tmp/h-x", not "/tmp/h/-x".
    const std::filesystem::path sibling = path().string() + suffix;
    std::filesystem::create_directories(sibling / "sub");
    siblings_.push_back(sibling);
    std::ofstream(sibling / "a.txt") << "sibling";
    std::ofstream(sibling / "sub" / "b.txt") << "sibling";
  }
}

std::string HostHome::expand(std::string text) const {
  replace_all(text, "{home}", path().string());
  replace_all(text, "{outside}", outside().string());
  return text;
}

}  // namespace tovrel::test
