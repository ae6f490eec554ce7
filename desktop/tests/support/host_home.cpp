#include "support/host_home.hpp"

namespace tovrel::test {
namespace {

void replace_all(std::string& text, const std::string& from, const std::string& to) {
  for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size())) {
    text.replace(at, from.size(), to);
  }
}

}  // namespace

HostHome::HostHome()
    : home_env_("HOME", home_.path().c_str()), config_env_("XDG_CONFIG_HOME", (home_.path() / ".config").c_str()) {}

std::string HostHome::expand(std::string text) const {
  replace_all(text, "{home}", path().string());
  replace_all(text, "{outside}", outside().string());
  return text;
}

}  // namespace tovrel::test
