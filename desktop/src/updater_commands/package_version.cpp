/*
 * Finds a version string in the raw bytes of an ELF file without running it. `package_version`
 * walks the program headers, then the section headers, and hands each note area to
 * `version_in_notes`, which looks for the expected owner and type. Header numbers go through
 * `read_at`, which checks bounds, so a truncated file cannot cause a read outside the buffer.
 */
#include "updater_commands/package_version.hpp"

#include <cstdint>

namespace tovrel {
namespace {

// Where notes can be found: the program headers first (what the loader sees), then the section
// headers. Offsets of the 64-bit file header and of each entry's fields.
struct HeaderTable {
  // The first three positions count from the start of the file; those on the next line count from
  // the start of a table entry.
  uint64_t table_at, entry_size_at, count_at, min_entry_size;
  uint64_t type_at, offset_at, size_at, alignment_at;
  uint32_t note_type;
};
constexpr HeaderTable kHeaderTables[] = {
    {0x20, 0x36, 0x38, 56, 0, 8, 32, 48, 4},   // PT_NOTE
    {0x28, 0x3A, 0x3C, 64, 4, 24, 32, 48, 7},  // SHT_NOTE
};

// Reads a little-endian number at `offset`; nothing past the end.
template <class T>
std::optional<T> read_at(std::string_view bytes, uint64_t offset) {
  // Subtracting instead of adding keeps a huge offset from wrapping around and passing the test.
  if (offset > bytes.size() || bytes.size() - offset < sizeof(T)) return std::nullopt;
  T value = 0;
  for (size_t i = 0; i < sizeof(T); ++i) {
    value |= static_cast<T>(static_cast<unsigned char>(bytes[offset + i])) << (8 * i);
  }
  return value;
}

uint64_t align_up(uint64_t value, uint64_t alignment) { return (value + alignment - 1) / alignment * alignment; }

// Walks the notes of one note area [offset, offset + size).
std::optional<std::string> version_in_notes(std::string_view bytes, uint64_t offset, uint64_t size,
                                            uint64_t alignment) {
  if (offset > bytes.size() || size > bytes.size() - offset) return std::nullopt;
  const std::string_view area = bytes.substr(offset, size);
  // Any value but 8 counts as 4, so a zero from the file never reaches the division in `align_up`.
  alignment = alignment == 8 ? 8 : 4;
  for (uint64_t at = 0; at + 12 <= area.size();) {
    const uint64_t name_size = *read_at<uint32_t>(area, at);
    const uint64_t desc_size = *read_at<uint32_t>(area, at + 4);
    const uint32_t type = *read_at<uint32_t>(area, at + 8);
    const uint64_t name_at = at + 12;
    // The stored sizes leave out padding. With alignment 4, a note at 0 with a 7-byte name ends
    // its name at 19, so the description starts at 20; if that takes 6 bytes, the next note starts
    // at 28.
    const uint64_t desc_at = align_up(name_at + name_size, alignment);
    const uint64_t next = align_up(desc_at + desc_size, alignment);
    if (desc_at + desc_size > area.size()) return std::nullopt;
    std::string_view name = area.substr(name_at, name_size);
    if (name.ends_with('\0')) name.remove_suffix(1);
    if (type == kVersionNoteType && name == kVersionNoteName) {
      std::string_view version = area.substr(desc_at, desc_size);
      while (version.ends_with('\0')) version.remove_suffix(1);
      return std::string(version);
    }
    at = next;
  }
  return std::nullopt;
}

}  // namespace

std::optional<std::string> package_version(std::string_view executable) {
  // The literal is split because E is a hex digit and would be read as part of the \x7f escape.
  // The bytes 2 and 1 mean 64-bit and little-endian.
  if (!executable.starts_with("\x7f"
                              "ELF\x02\x01")) {
    return std::nullopt;
  }
  for (const HeaderTable& table : kHeaderTables) {
    const auto table_at = read_at<uint64_t>(executable, table.table_at);
    const auto entry_size = read_at<uint16_t>(executable, table.entry_size_at);
    const auto count = read_at<uint16_t>(executable, table.count_at);
    // An unusable table is skipped and the next one still tried. Entries larger than the minimum
    // are fine, as the walk steps by the file's own entry size.
    if (!table_at || !entry_size || !count || *entry_size < table.min_entry_size) continue;
    for (uint64_t i = 0; i < *count; ++i) {
      const uint64_t header = *table_at + i * *entry_size;
      const auto type = read_at<uint32_t>(executable, header + table.type_at);
      const auto offset = read_at<uint64_t>(executable, header + table.offset_at);
      const auto size = read_at<uint64_t>(executable, header + table.size_at);
      const auto alignment = read_at<uint64_t>(executable, header + table.alignment_at);
      if (!type || !offset || !size || !alignment) break;
      if (*type != table.note_type) continue;
      if (auto version = version_in_notes(executable, *offset, *size, *alignment)) return version;
    }
  }
  return std::nullopt;
}

}  // namespace tovrel
