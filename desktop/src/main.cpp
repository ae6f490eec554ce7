#include <cstdio>
#include <cstdlib>

#include "app/run.hpp"
#include "framework/assets.hpp"
#include "updater_commands/version_note.hpp"

const tovrel::framework::AssetTable& tovrel_embedded_assets();

// The version inside the executable, where an update's signature covers it: a feed cannot pass
// off an older genuine package as a newer version.
TOVREL_VERSION_NOTE(TOVREL_VERSION);

int main() {
  const int code = tovrel::run(tovrel_embedded_assets());
  // Background tasks that still run (a sign-in waiting for its browser) end with the process;
  // nothing is left to tear down, so leave without running static destructors under them.
  std::fflush(nullptr);
  std::_Exit(code);
}
