#pragma once
// File and folder operations of the host tools. Failures carry the system's error code, which
// system_error_text() turns into a message.

#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>

namespace tovrel::platform {

template <class T>
using SystemResult = std::expected<T, int>;

// An open file or folder, closed when the object ends.
class FileHandle {
 public:
  FileHandle() = default;
  explicit FileHandle(int descriptor) : descriptor_(descriptor) {}
  FileHandle(FileHandle&& other) noexcept : descriptor_(std::exchange(other.descriptor_, -1)) {}
  FileHandle& operator=(FileHandle&& other) noexcept;
  ~FileHandle();

  int native() const { return descriptor_; }
  bool is_open() const { return descriptor_ >= 0; }
  void close();

 private:
  int descriptor_ = -1;
};

enum class EntryKind { file, directory, link, other };

struct FileFacts {
  EntryKind kind = EntryKind::other;
  uint64_t size = 0;
  int64_t modified_unix = 0;  // whole seconds, rounded down; negative before 1970
};

SystemResult<FileFacts> examine(const std::filesystem::path& path, bool follow_links);
SystemResult<FileFacts> examine(const FileHandle& file);
SystemResult<std::string> read_link(const std::filesystem::path& path);

// Both open without following a final link and without waiting (a FIFO opens at once).
// DirectoryListing::open below opens the same way.
SystemResult<FileHandle> open_for_reading(const std::filesystem::path& path);
SystemResult<FileHandle> open_directory(const std::filesystem::path& path);

// Test seam: called with the path just before each of the three opens above, so a test can
// swap what the path names between the policy's verdict and the open, which no timing can do
// reliably. Empty by default; set only while no other thread opens files.
void set_before_open_hook(std::function<void(const std::filesystem::path&)> hook);

// Where an open file or folder really is now, whatever path it was opened by.
SystemResult<std::filesystem::path> real_path(const FileHandle& file);

SystemResult<void> seek(const FileHandle& file, uint64_t offset);
// One read request; answers the count it delivered (0 at the end).
SystemResult<size_t> read_once(const FileHandle& file, std::span<char> buffer);

// Inside an open folder: open the folder `name` without following a link (the object is
// judged by the caller), or create it (an existing one is fine).
SystemResult<FileHandle> open_directory_at(const FileHandle& folder, const std::string& name);
SystemResult<void> make_directory_at(const FileHandle& folder, const std::string& name);

// Makes the folder one only its owner can enter (0700): missing folders on the way are created
// so, and an existing folder that others could enter is narrowed.
SystemResult<void> create_private_folder(const std::filesystem::path& path);
// Takes every permission of group and others away from what lies below the folder (links are
// neither changed nor followed); entries that cannot be changed are left as they are.
void make_tree_private(const std::filesystem::path& folder);

// While it lives, files and folders the process (and the processes it starts) creates are
// the owner's alone; the earlier file mask comes back at its end. The mask is the process's:
// keep the scope short.
class OwnerOnlyNewFiles {
 public:
  OwnerOnlyNewFiles();
  ~OwnerOnlyNewFiles();
  OwnerOnlyNewFiles(const OwnerOnlyNewFiles&) = delete;
  OwnerOnlyNewFiles& operator=(const OwnerOnlyNewFiles&) = delete;

 private:
  unsigned earlier_mask_;
};

// Puts a file named `name` with exactly these bytes into the open folder: the bytes go to a
// new file beside it first, which then takes the name in one step, so readers see either the
// old content or the new, never a mixture. A replaced file keeps its permission bits; an
// existing folder of that name is refused (EISDIR) before anything is written.
SystemResult<void> replace_file(const FileHandle& folder, const std::string& name, std::string_view bytes);

// Reads one folder entry by entry, without following links.
class DirectoryListing {
 public:
  struct Entry {
    std::string_view name;          // valid until the next call of next()
    std::optional<EntryKind> kind;  // when the listing itself tells it
  };

  static SystemResult<DirectoryListing> open(const std::filesystem::path& path);
  DirectoryListing(DirectoryListing&& other) noexcept;
  DirectoryListing& operator=(DirectoryListing&&) = delete;
  ~DirectoryListing();

  // The next entry other than "." and ".."; nothing at the end or when the listing fails.
  std::optional<Entry> next();
  // The facts of one entry of this folder, links not followed.
  SystemResult<FileFacts> facts(std::string_view name) const;
  SystemResult<std::filesystem::path> real_path() const;

 private:
  explicit DirectoryListing(void* stream) : stream_(stream) {}
  void* stream_;
};

}  // namespace tovrel::platform
