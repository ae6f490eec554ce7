#pragma once
// The version an executable carries inside itself. The build writes it as an ELF note, so the
// update signature, which covers every byte, covers the version too.

#include <optional>
#include <string>
#include <string_view>

namespace tovrel {

// The note's owner name and type; main.cpp writes the note with these values.
inline constexpr std::string_view kVersionNoteName = "Tovrel";
inline constexpr unsigned kVersionNoteType = 1;

// The version in the executable's note, or nothing when the bytes are not a 64-bit
// little-endian ELF file holding one.
std::optional<std::string> package_version(std::string_view executable);

}  // namespace tovrel
