#include <cstdio>
#include <cstdlib>

#include "framework/assets.hpp"
#include "lib/run.hpp"

const tovrel::framework::AssetTable& tovrel_embedded_assets();

// The executable's own version as an ELF note (owner "Tovrel", type 1; see
// updater_commands/package_version.hpp). An update's signature covers it, so a feed cannot pass
// off an older genuine package as a newer version.
asm(".pushsection .note.tovrel.version, \"a\", @note\n"
    ".balign 4\n"
    ".long 7\n"
    ".long 2f - 1f\n"
    ".long 1\n"
    ".asciz \"Tovrel\"\n"
    ".balign 4\n"
    "1: .asciz \"" TOVREL_VERSION
    "\"\n"
    "2: .balign 4\n"
    ".popsection\n");

int main() {
  const int code = tovrel::run(tovrel_embedded_assets());
  // Background tasks that still run (a sign-in waiting for its browser) end with the process;
  // nothing is left to tear down, so leave without running static destructors under them.
  std::fflush(nullptr);
  std::_Exit(code);
}
