#pragma once
// Writes an executable's version into it as an ELF note (owner "Tovrel", type 1; read back by
// package_version()). An update's signature covers every byte, so it covers this version too.
// Use once, at namespace scope, in the program's own entry file: TOVREL_VERSION_NOTE("1.2.3")

#define TOVREL_VERSION_NOTE(version)                      \
  asm(".pushsection .note.tovrel.version, \"a\", @note\n" \
      ".balign 4\n"                                       \
      ".long 7\n"                                         \
      ".long 2f - 1f\n"                                   \
      ".long 1\n"                                         \
      ".asciz \"Tovrel\"\n"                               \
      ".balign 4\n"                                       \
      "1: .asciz \"" version                              \
      "\"\n"                                              \
      "2: .balign 4\n"                                    \
      ".popsection\n")
