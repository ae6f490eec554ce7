/*
 * Reads part of one file, or writes one file whole, for paths that PathPolicy accepts. Both
 * operations resolve the path first, then open something and ask the policy again about the real
 * location of the opened handle, since the path may lead elsewhere by then. Reads return text or
 * Base64 depending on type and content; writes take either and go through a folder handle that
 * open_creating_folders supplies. The Base64 decoder is strict and names the offending symbol and
 * its offset.
 */
#include "host_tools/file_tools.hpp"

#include <fmt/core.h>
#include <sodium.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <memory>
#include <vector>

#include "base/utf8.hpp"
#include "host_tools/input_decoding.hpp"
#include "host_tools/path_policy.hpp"
#include "platform/files.hpp"
#include "platform/system_error.hpp"
#include "platform/unicode.hpp"

namespace tovrel::host_tools {
namespace {

namespace fs = std::filesystem;

// The decoders below fetch values by position, so the order in this table and the next must match
// their indexes. Fields marked true are dereferenced there without a check.
constexpr FieldSpec kReadFileFields[] = {
    {"path", FieldType::text, true},
    {"offset", FieldType::u64, false},
    {"limit", FieldType::u64, false},
};

constexpr FieldSpec kWriteFileFields[] = {
    {"path", FieldType::text, true},
    {"content", FieldType::text, true},
    {"encoding", FieldType::text, false},
};

struct MimeType {
  std::string_view extension;
  std::string_view type;
};

// Extensions are in lower case and without the dot, because mime_type_for lowers the name's
// extension before comparing.
constexpr MimeType kMimeTypes[] = {
    {"md", "text/markdown"},      {"png", "image/png"},
    {"jpg", "image/jpeg"},        {"jpeg", "image/jpeg"},
    {"gif", "image/gif"},         {"webp", "image/webp"},
    {"svg", "image/svg+xml"},     {"pdf", "application/pdf"},
    {"csv", "text/csv"},          {"txt", "text/plain"},
    {"log", "text/plain"},        {"zip", "application/zip"},
    {"json", "application/json"}, {"pbix", "application/x-powerbi"},
};

// Symbol values run from 0 to 63, so this marker cannot be mistaken for one.
constexpr uint8_t kNotBase64 = 0xff;
constexpr char kPad = '=';

// The padding sign is not in the alphabet and keeps the marker, so padding inside the whole quads
// is refused like any foreign character.
constexpr std::array<uint8_t, 256> base64_table() {
  std::array<uint8_t, 256> table{};
  table.fill(kNotBase64);
  constexpr std::string_view alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  for (size_t i = 0; i < alphabet.size(); ++i) table[static_cast<uint8_t>(alphabet[i])] = static_cast<uint8_t>(i);
  return table;
}

constexpr auto kBase64Table = base64_table();

// The symbol is shown as its byte value, so a misplaced "=" at offset 2 reads "Invalid symbol 61,
// offset 2."
std::string invalid_symbol(size_t offset, char symbol) {
  return fmt::format("Invalid symbol {}, offset {}.", static_cast<uint8_t>(symbol), offset);
}

// Meant for entries already known not to be regular files; it only chooses the wording.
std::string read_error(const fs::path& path, const platform::FileFacts& facts) {
  if (facts.kind == platform::EntryKind::directory) {
    return fmt::format("{} is a directory \u2014 use host_list_dir", path_text(path));
  }
  // A FIFO, socket or device could block the reader forever or never end.
  return fmt::format("{} is not a regular file", path_text(path));
}

// Keeps a huge offset from wrapping round: UINT64_MAX plus 5 stays UINT64_MAX instead of becoming
// 4, which would make the end of a read look like the start of the file.
uint64_t saturating_add(uint64_t a, uint64_t b) { return b > UINT64_MAX - a ? UINT64_MAX : a + b; }

}  // namespace

std::expected<ReadFileInput, std::string> decode_read_file_input(const nlohmann::json& input) {
  auto values = decode_record(input, "ReadFileInput", kReadFileFields);
  if (!values) return std::unexpected(values.error());
  return ReadFileInput{.path = *field<std::string>((*values)[0]),
                       .offset = field<uint64_t>((*values)[1]),
                       .limit = field<uint64_t>((*values)[2])};
}

std::expected<WriteFileInput, std::string> decode_write_file_input(const nlohmann::json& input) {
  auto values = decode_record(input, "WriteFileInput", kWriteFileFields);
  if (!values) return std::unexpected(values.error());
  return WriteFileInput{.path = *field<std::string>((*values)[0]),
                        .content = *field<std::string>((*values)[1]),
                        .encoding = field<std::string>((*values)[2])};
}

// Only the part after the last dot counts, so "a.tar.gz" is looked up as "gz" and falls back to
// the general type. A name whose only dot comes first, such as ".png", is taken to have no
// extension.
std::string mime_type_for(std::string_view file_name) {
  const size_t dot = file_name.rfind('.');
  if (dot == std::string_view::npos || dot == 0) return "application/octet-stream";
  const std::string extension = platform::to_lower_full(file_name.substr(dot + 1));
  for (const auto& entry : kMimeTypes) {
    if (entry.extension == extension) return std::string(entry.type);
  }
  return "application/octet-stream";
}

// The length macro counts the terminating NUL that libsodium writes: 3 bytes need 5 characters
// here, and 4 remain after the resize.
std::string encode_base64(std::string_view bytes) {
  std::string out(sodium_base64_ENCODED_LEN(bytes.size(), sodium_base64_VARIANT_ORIGINAL), '\0');
  sodium_bin2base64(out.data(), out.size(), reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(),
                    sodium_base64_VARIANT_ORIGINAL);
  out.resize(out.size() - 1);  // the terminating NUL
  return out;
}

// Checks the whole text before producing output: first the plain quads, then the tail with its
// padding and leftover bits. Empty text passes every check and decodes to nothing.
std::expected<std::string, std::string> decode_base64(std::string_view text) {
  // Whole quads are plain symbols; the last quad (or the shorter rest) may end in padding.
  const size_t rest = text.size() % 4;
  // A length of 8 gives a tail of 4 starting at 4; a length of 6 gives a tail of 2, also starting
  // at 4. A full last quad is kept back because only there is padding allowed.
  const size_t tail_start = rest == 0 ? (text.empty() ? 0 : text.size() - 4) : text.size() - rest;
  for (size_t i = 0; i < tail_start; ++i) {
    if (kBase64Table[static_cast<uint8_t>(text[i])] == kNotBase64) return std::unexpected(invalid_symbol(i, text[i]));
  }

  uint8_t morsels[4] = {};
  size_t symbols = 0, padding = 0, first_padding = 0;
  char last_symbol = 0;
  for (size_t i = tail_start; i < text.size(); ++i) {
    const char c = text[i];
    if (c == kPad) {
      // One byte needs at least two symbols, so padding cannot stand in the first two places of
      // the tail.
      if (i - tail_start < 2) return std::unexpected(invalid_symbol(i, c));
      if (padding++ == 0) first_padding = i;
      continue;
    }
    // A symbol after padding is blamed on the first padding sign: "QQ=A" reports offset 2.
    if (padding > 0) return std::unexpected(invalid_symbol(first_padding, kPad));
    const uint8_t morsel = kBase64Table[static_cast<uint8_t>(c)];
    if (morsel == kNotBase64) return std::unexpected(invalid_symbol(i, c));
    morsels[symbols++] = morsel;
    last_symbol = c;
  }
  // A single leftover symbol holds 6 bits, too few for a byte. "QUJDR" is refused with length 5.
  if (!text.empty() && symbols < 2)
    return std::unexpected(fmt::format("Invalid input length: {}", tail_start + symbols));
  // Padding is required, not optional: "QQ" has 2 symbols and no padding and fails, while "QQ=="
  // adds up to 4.
  if ((padding + symbols) % 4 != 0) return std::unexpected("Invalid padding");
  const size_t tail_bytes = symbols * 6 / 8;
  // The tail is packed against the top of 32 bits, so its first byte is the highest one. "QQ=="
  // gives 16 and 16, which pack to 0x41000000, the single byte "A".
  const uint32_t tail_bits = (uint32_t{morsels[0]} << 26) | (uint32_t{morsels[1]} << 20) |
                             (uint32_t{morsels[2]} << 14) | (uint32_t{morsels[3]} << 8);
  // Bits beyond the last whole byte must be zero, so that each byte string has just one accepted
  // spelling. "QR==" leaves 0x00100000 set and is refused, naming symbol 82 at offset 1.
  if (symbols > 0 && (tail_bits & (~uint32_t{0} >> (tail_bytes * 8))) != 0) {
    return std::unexpected(
        fmt::format("Invalid last symbol {}, offset {}.", static_cast<uint8_t>(last_symbol), tail_start + symbols - 1));
  }

  std::string out;
  out.reserve(tail_start / 4 * 3 + tail_bytes);
  // Every symbol here passed the first loop, so the table yields real values. Four of them make 24
  // bits, and each cast keeps the low byte of the shifted number.
  for (size_t i = 0; i < tail_start; i += 4) {
    const uint32_t quad = (uint32_t{kBase64Table[static_cast<uint8_t>(text[i])]} << 18) |
                          (uint32_t{kBase64Table[static_cast<uint8_t>(text[i + 1])]} << 12) |
                          (uint32_t{kBase64Table[static_cast<uint8_t>(text[i + 2])]} << 6) |
                          uint32_t{kBase64Table[static_cast<uint8_t>(text[i + 3])]};
    out += static_cast<char>(quad >> 16);
    out += static_cast<char>(quad >> 8);
    out += static_cast<char>(quad);
  }
  for (size_t i = 0; i < tail_bytes; ++i) out += static_cast<char>(tail_bits >> (24 - 8 * i));
  return out;
}

// Returns at most one buffer of the file; a caller reads on by passing a later offset while
// truncated is set.
std::expected<ReadFileOutput, std::string> host_read_file(const ReadFileInput& input, const fs::path& app_data) {
  const auto policy = PathPolicy::current(app_data);
  const auto resolved = policy.resolve(input.path);
  if (!resolved) return std::unexpected(resolved.error());

  // Looking before opening turns away directories, pipes and devices without touching them.
  const auto examined = platform::examine(*resolved, /*follow_links=*/true);
  if (!examined) return std::unexpected("cannot stat file: " + platform::system_error_text(examined.error()));
  if (examined->kind != platform::EntryKind::file) return std::unexpected(read_error(*resolved, *examined));

  auto file = platform::open_for_reading(*resolved);
  if (!file) return std::unexpected("cannot open file: " + platform::system_error_text(file.error()));
  // The path may have been swapped since it was judged; judge what was really opened.
  const auto opened = platform::examine(*file);
  if (!opened) return std::unexpected("cannot stat file: " + platform::system_error_text(opened.error()));
  if (opened->kind != platform::EntryKind::file) return std::unexpected(read_error(*resolved, *opened));
  if (const auto real = platform::real_path(*file)) {
    if (auto verdict = policy.check(*real); !verdict) return std::unexpected(verdict.error());
  } else {
    return std::unexpected("cannot open file: " + platform::system_error_text(real.error()));
  }

  const uint64_t offset = input.offset.value_or(0);
  if (offset > 0) {
    if (auto moved = platform::seek(*file, offset); !moved) {
      return std::unexpected("cannot seek: " + platform::system_error_text(moved.error()));
    }
  }
  // The limit is capped before it sizes the buffer: a request for 20000000 bytes becomes 8000000.
  // A limit of 0 still allocates one byte but reads none.
  const size_t read_size = static_cast<size_t>(std::min(input.limit.value_or(kDefaultReadLimit), kMaxReadLimit));
  const auto buffer = std::make_unique_for_overwrite<char[]>(std::max<size_t>(read_size, 1));
  const auto count = platform::read_once(*file, {buffer.get(), read_size});
  if (!count) return std::unexpected("cannot read file: " + platform::system_error_text(count.error()));
  // The buffer starts uninitialised, so only the bytes reported as read may be looked at.
  const std::string_view bytes(buffer.get(), *count);

  ReadFileOutput output;
  output.path = path_text(*resolved);
  output.mime_type = mime_type_for(resolved->filename().native());
  // Images go out as Base64 even when they are text, as SVG is. Validity is judged on the bytes
  // read alone, so a range that cuts a multi-byte character in two also comes back as Base64.
  if (!output.mime_type.starts_with("image/") && is_valid_utf8(bytes)) {
    output.content = std::string(bytes);
    output.encoding = "utf8";
  } else {
    output.content = encode_base64(bytes);
    output.encoding = "base64";
  }
  output.size_bytes = opened->size;
  // Uses the count really read, not the limit. For a file of 2500000 bytes, 1000000 read from
  // offset 0 is truncated, while 500000 read from 2000000 reaches the end.
  output.truncated = saturating_add(offset, *count) < opened->size;
  return output;
}

namespace {

// Opens the folder a write goes into, creating the missing folders one at a time from the
// nearest existing one. Each is opened without following a link and judged where it really is,
// so a link swapped in after the policy check cannot lead the creation outside.
std::expected<platform::FileHandle, std::string> open_creating_folders(const fs::path& folder,
                                                                       const PathPolicy& policy) {
  const auto cannot_create = [](int error) {
    return std::unexpected("cannot create directory: " + platform::system_error_text(error));
  };
  // Asks the policy about the place where the handle really is, not about the path used to open
  // it.
  const auto judge = [&](const platform::FileHandle& opened) -> std::expected<void, std::string> {
    const auto real = platform::real_path(opened);
    if (!real) return std::unexpected("cannot write file: " + platform::system_error_text(real.error()));
    return policy.check(*real);
  };

  std::vector<std::string> missing;
  fs::path existing = folder;
  auto opened = platform::open_directory(existing);
  // Climbs only while the folder does not exist; any other error ends the search and is reported.
  // The root has no relative part, which stops the climb there. If only "/home/u/a" exists for
  // "/home/u/a/b/c", missing holds "c", then "b".
  while (!opened && opened.error() == ENOENT && existing.has_relative_path()) {
    missing.push_back(existing.filename().native());
    existing = existing.parent_path();
    opened = platform::open_directory(existing);
  }
  if (!opened) return cannot_create(opened.error());
  // A folder that already exists is returned unjudged, because host_write_file checks its real
  // path together with the file name before writing.
  if (missing.empty()) return std::move(*opened);
  // The starting folder must pass before anything is created in it.
  if (auto verdict = judge(*opened); !verdict) return std::unexpected(verdict.error());
  // Names were collected from the innermost outwards, so going backwards creates the outermost
  // first.
  for (auto name = missing.rbegin(); name != missing.rend(); ++name) {
    if (auto made = platform::make_directory_at(*opened, *name); !made) return cannot_create(made.error());
    auto next = platform::open_directory_at(*opened, *name);
    if (!next) return cannot_create(next.error());
    if (auto verdict = judge(*next); !verdict) return std::unexpected(verdict.error());
    // The next name is created relative to this handle, not by walking the path again.
    opened = std::move(next);
  }
  return std::move(*opened);
}

}  // namespace

std::expected<WriteFileOutput, std::string> host_write_file(const WriteFileInput& input, const fs::path& app_data) {
  const auto policy = PathPolicy::current(app_data);
  const auto resolved = policy.resolve(input.path);
  if (!resolved) return std::unexpected(resolved.error());

  std::string decoded;
  // Decoding comes before any folder is created, so bad Base64 leaves nothing behind on disk. Any
  // encoding other than this exact word, or none, means the content is written as it stands.
  if (input.encoding == "base64") {
    auto bytes = decode_base64(platform::trim_white_space(input.content));
    if (!bytes) return std::unexpected("content is not valid base64: " + bytes.error());
    decoded = std::move(*bytes);
  }
  // A view of either source, without a copy; both outlive the write.
  const std::string_view bytes = input.encoding == "base64" ? std::string_view(decoded) : input.content;

  auto opened_folder = open_creating_folders(resolved->parent_path(), policy);
  if (!opened_folder) return std::unexpected(opened_folder.error());
  const std::string name = resolved->filename().native();
  // A path without a last component names a folder, so it gets the matching system error.
  if (name.empty()) return std::unexpected("cannot write file: " + platform::system_error_text(EISDIR));

  const auto real = platform::real_path(*opened_folder);
  if (!real) return std::unexpected("cannot write file: " + platform::system_error_text(real.error()));
  if (auto verdict = policy.check(*real / name); !verdict) return std::unexpected(verdict.error());

  // Writing through the judged handle keeps the target in the folder that was checked, even if the
  // path has changed since.
  if (auto written = platform::replace_file(*opened_folder, name, bytes); !written) {
    return std::unexpected("cannot write file: " + platform::system_error_text(written.error()));
  }
  // The size counts decoded bytes: "QQ==" reports 1.
  return WriteFileOutput{.path = path_text(*resolved), .bytes_written = bytes.size()};
}

nlohmann::ordered_json to_json(const ReadFileOutput& output) {
  return {{"path", output.path},           {"content", output.content},       {"encoding", output.encoding},
          {"mime_type", output.mime_type}, {"size_bytes", output.size_bytes}, {"truncated", output.truncated}};
}

nlohmann::ordered_json to_json(const WriteFileOutput& output) {
  return {{"path", output.path}, {"bytes_written", output.bytes_written}};
}

}  // namespace tovrel::host_tools
