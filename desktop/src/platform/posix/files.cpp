/*
 * Opens, examines, lists and writes files, passing errno back as the error of a failed system
 * call. Reading and listing open the path without following a link in its last part, then work on
 * the descriptor, so size, kind and real path concern the same object even if the path changes
 * meanwhile. Functions that take a folder handle resolve names against that open folder for the
 * same reason. FileHandle and DirectoryListing each own one descriptor and hand it over when
 * moved. Writing goes through a temporary file that is renamed into place.
 */
#include "platform/files.hpp"

#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <random>
#include <vector>

namespace tovrel::platform {
namespace {

// O_NOFOLLOW concerns only the last part of the path; links in earlier parts are still followed.
constexpr int kDirectoryFlags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;

// The static lives inside the function, so it is ready on first use. No lock guards it: set the
// hook before other threads open files.
std::function<void(const std::filesystem::path&)>& before_open_hook() {
  static std::function<void(const std::filesystem::path&)> hook;
  return hook;
}

void before_open(const std::filesystem::path& path) {
  if (const auto& hook = before_open_hook()) hook(path);
}

EntryKind kind_of(mode_t mode) {
  if (S_ISREG(mode)) return EntryKind::file;
  if (S_ISDIR(mode)) return EntryKind::directory;
  if (S_ISLNK(mode)) return EntryKind::link;
  return EntryKind::other;
}

FileFacts facts_of(const struct stat& info) {
  return FileFacts{.kind = kind_of(info.st_mode),
                   .size = static_cast<uint64_t>(info.st_size),
                   .modified_unix = static_cast<int64_t>(info.st_mtim.tv_sec)};
}

// Answers the link's own text, which may be relative or point to nothing.
SystemResult<std::string> read_link_text(const char* path) {
  std::string target(256, '\0');
  for (;;) {
    const ssize_t length = readlink(path, target.data(), target.size());
    if (length < 0) return std::unexpected(errno);
    // readlink cuts a long target silently and adds no terminator, so only a result shorter than
    // the buffer is known to be whole. A target of exactly 256 bytes is read again with 512.
    if (static_cast<size_t>(length) < target.size()) {
      target.resize(static_cast<size_t>(length));
      return target;
    }
    target.resize(target.size() * 2);
  }
}

// The kernel keeps this link current when the file is renamed; once the file is removed, the text
// ends in " (deleted)".
SystemResult<std::filesystem::path> path_of_descriptor(int descriptor) {
  return read_link_text(("/proc/self/fd/" + std::to_string(descriptor)).c_str());
}

// One write may take only part of the bytes, so the rest is offered again until none is left;
// empty input succeeds without a call.
SystemResult<void> write_all(int descriptor, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t written = write(descriptor, bytes.data(), bytes.size());
    if (written < 0) {
      if (errno == EINTR) continue;
      return std::unexpected(errno);
    }
    bytes.remove_prefix(static_cast<size_t>(written));
  }
  return {};
}

// For "a.txt" this gives a name such as ".a.txt.tovrel-42.tmp", in the same folder as the target.
// Each thread has its own generator, so no lock is needed.
std::string temporary_name(const std::string& name) {
  static thread_local std::mt19937_64 generator{std::random_device{}()};
  return "." + name + ".tovrel-" + std::to_string(generator() % 1000000000000ULL) + ".tmp";
}

}  // namespace

// Closes the descriptor held so far before taking the other one, and leaves the source at -1 so
// that just one handle closes it.
FileHandle& FileHandle::operator=(FileHandle&& other) noexcept {
  if (this != &other) {
    close();
    descriptor_ = std::exchange(other.descriptor_, -1);
  }
  return *this;
}

FileHandle::~FileHandle() { close(); }

// Setting -1 makes a second close harmless, which replace_file relies on when it closes early and
// the destructor runs later.
void FileHandle::close() {
  if (descriptor_ >= 0) ::close(descriptor_);
  descriptor_ = -1;
}

// Without follow_links a link is described itself; with it, a link whose target is missing fails
// with ENOENT.
SystemResult<FileFacts> examine(const std::filesystem::path& path, bool follow_links) {
  struct stat info;
  const int result = follow_links ? stat(path.c_str(), &info) : lstat(path.c_str(), &info);
  if (result != 0) return std::unexpected(errno);
  return facts_of(info);
}

SystemResult<FileFacts> examine(const FileHandle& file) {
  struct stat info;
  if (fstat(file.native(), &info) != 0) return std::unexpected(errno);
  return facts_of(info);
}

SystemResult<std::string> read_link(const std::filesystem::path& path) { return read_link_text(path.c_str()); }

void set_before_open_hook(std::function<void(const std::filesystem::path&)> hook) {
  before_open_hook() = std::move(hook);
}

// O_NONBLOCK keeps a named pipe without a writer from hanging the open. Folders and devices open
// too, so a caller that wants a regular file must check the kind with examine on the handle.
SystemResult<FileHandle> open_for_reading(const std::filesystem::path& path) {
  before_open(path);
  const int descriptor = open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (descriptor < 0) return std::unexpected(errno);
  return FileHandle(descriptor);
}

SystemResult<FileHandle> open_directory(const std::filesystem::path& path) {
  before_open(path);
  const int descriptor = open(path.c_str(), kDirectoryFlags);
  if (descriptor < 0) return std::unexpected(errno);
  return FileHandle(descriptor);
}

// Pass a single name: openat ignores the folder when given an absolute path.
SystemResult<FileHandle> open_directory_at(const FileHandle& folder, const std::string& name) {
  const int descriptor = openat(folder.native(), name.c_str(), kDirectoryFlags);
  if (descriptor < 0) return std::unexpected(errno);
  return FileHandle(descriptor);
}

// An existing entry of any kind counts as success; open_directory_at then fails if it is not a
// folder.
SystemResult<void> make_directory_at(const FileHandle& folder, const std::string& name) {
  if (mkdirat(folder.native(), name.c_str(), 0777) != 0 && errno != EEXIST) return std::unexpected(errno);
  return {};
}

SystemResult<std::filesystem::path> real_path(const FileHandle& file) { return path_of_descriptor(file.native()); }

SystemResult<void> seek(const FileHandle& file, uint64_t offset) {
  // A larger offset would turn negative in the cast to off_t.
  if (offset > static_cast<uint64_t>(INT64_MAX)) return std::unexpected(EINVAL);
  if (lseek(file.native(), static_cast<off_t>(offset), SEEK_SET) < 0) return std::unexpected(errno);
  return {};
}

// May return fewer bytes than the buffer holds, so callers repeat it; 0 means the end of the file
// when the buffer is not empty.
SystemResult<size_t> read_once(const FileHandle& file, std::span<char> buffer) {
  for (;;) {
    const ssize_t count = read(file.native(), buffer.data(), buffer.size());
    if (count >= 0) return static_cast<size_t>(count);
    if (errno != EINTR) return std::unexpected(errno);
  }
}

// Walks up from the path to the first folder that exists, then creates the missing ones from the
// outermost inwards. With /home/u present, /home/u/a/b collects b, then a, and makes a first.
// Parents that already existed keep their permissions.
SystemResult<void> create_private_folder(const std::filesystem::path& path) {
  std::vector<std::filesystem::path> missing;
  for (auto current = path; !current.empty(); current = current.parent_path()) {
    struct stat info;
    if (stat(current.c_str(), &info) == 0) break;
    if (errno != ENOENT) return std::unexpected(errno);
    missing.push_back(current);
    // The root is its own parent, so the walk would not end there by itself.
    if (current == current.parent_path()) break;
  }
  for (auto it = missing.rbegin(); it != missing.rend(); ++it) {
    // EEXIST is accepted because another process may have created the folder since the check.
    if (mkdir(it->c_str(), 0700) != 0 && errno != EEXIST) return std::unexpected(errno);
  }
  // Followed when it is a link: the user may keep the folder elsewhere.
  const int descriptor = open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (descriptor < 0) return std::unexpected(errno);
  FileHandle folder(descriptor);
  struct stat info;
  // Narrowing is best effort: a folder that is not ours stays usable as it is.
  if (fstat(descriptor, &info) == 0 && (info.st_mode & 077) != 0) (void)fchmod(descriptor, info.st_mode & 0700);
  return {};
}

// The mask belongs to the whole process, so files created by other threads are narrowed too while
// this object lives: 0666 becomes 0600. Nested objects must end in reverse order to restore the
// first mask.
OwnerOnlyNewFiles::OwnerOnlyNewFiles() : earlier_mask_(umask(077)) {}
OwnerOnlyNewFiles::~OwnerOnlyNewFiles() { umask(earlier_mask_); }

// Changes the entries below the folder, not the folder itself, and reports no failure.
void make_tree_private(const std::filesystem::path& folder) {
  namespace fs = std::filesystem;
  std::error_code error;
  for (fs::recursive_directory_iterator it(folder, fs::directory_options::skip_permission_denied, error), end;
       !error && it != end; it.increment(error)) {
    const auto status = it->symlink_status(error);
    // Changing permissions follows a link, so without this skip a target outside the tree would be
    // altered.
    if (error || fs::is_symlink(status)) continue;
    if ((status.permissions() & (fs::perms::group_all | fs::perms::others_all)) == fs::perms::none) continue;
    fs::permissions(it->path(), fs::perms::group_all | fs::perms::others_all, fs::perm_options::remove, error);
    // A failed change concerns this entry alone and must not end the walk.
    error.clear();
  }
}

// Readers see either the old contents or the complete new ones, because the name changes hands in
// a single rename. A link under this name is replaced itself; its target stays untouched.
SystemResult<void> replace_file(const FileHandle& folder, const std::string& name, std::string_view bytes) {
  mode_t mode = 0666;  // narrowed by the umask, as for any new file
  bool keep_mode = false;
  struct stat existing;
  const bool exists = fstatat(folder.native(), name.c_str(), &existing, AT_SYMLINK_NOFOLLOW) == 0;
  // A folder cannot be replaced by a file: refuse before any temporary file appears.
  if (exists && S_ISDIR(existing.st_mode)) return std::unexpected(EISDIR);
  if (exists && S_ISREG(existing.st_mode)) {
    mode = existing.st_mode & 07777;
    keep_mode = true;
  }

  std::string temporary;
  int descriptor = -1;
  // O_EXCL refuses a name already in use, so nothing existing is overwritten; a clash just draws
  // another name, up to 16 times.
  for (int attempt = 0; attempt < 16 && descriptor < 0; ++attempt) {
    temporary = temporary_name(name);
    descriptor = openat(folder.native(), temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
    if (descriptor < 0 && errno != EEXIST) return std::unexpected(errno);
  }
  if (descriptor < 0) return std::unexpected(EEXIST);
  FileHandle file(descriptor);

  auto written = write_all(descriptor, bytes);
  // The umask narrowed the mode at creation: with 022, a file of 0664 starts as 0644 and gets 0664
  // back here. It comes after writing because a write can clear the set-user-ID bit.
  if (written && keep_mode && fchmod(descriptor, mode) != 0) written = std::unexpected(errno);
  // The contents must be on disk before the rename, or a crash could leave the name on an
  // incomplete file.
  if (written && fsync(descriptor) != 0) written = std::unexpected(errno);
  file.close();
  if (written && renameat(folder.native(), temporary.c_str(), folder.native(), name.c_str()) != 0) {
    written = std::unexpected(errno);
  }
  // After any failed step the old file is still in place, and only the temporary one has to go.
  if (!written) unlinkat(folder.native(), temporary.c_str(), 0);
  return written;
}

SystemResult<DirectoryListing> DirectoryListing::open(const std::filesystem::path& path) {
  before_open(path);
  const int descriptor = ::open(path.c_str(), kDirectoryFlags);
  if (descriptor < 0) return std::unexpected(errno);
  // On success the stream owns the descriptor and closedir closes it; on failure it is still ours
  // to close.
  DIR* stream = fdopendir(descriptor);
  if (stream == nullptr) {
    const int error = errno;
    ::close(descriptor);
    return std::unexpected(error);
  }
  return DirectoryListing(stream);
}

DirectoryListing::DirectoryListing(DirectoryListing&& other) noexcept
    : stream_(std::exchange(other.stream_, nullptr)) {}

DirectoryListing::~DirectoryListing() {
  if (stream_ != nullptr) closedir(static_cast<DIR*>(stream_));
}

// Answers nothing at the end of the folder, and also when readdir fails.
std::optional<DirectoryListing::Entry> DirectoryListing::next() {
  for (;;) {
    const dirent* entry = readdir(static_cast<DIR*>(stream_));
    if (entry == nullptr) return std::nullopt;
    const std::string_view name = entry->d_name;
    if (name == "." || name == "..") continue;
    std::optional<EntryKind> kind;
    switch (entry->d_type) {
      case DT_REG:
        kind = EntryKind::file;
        break;
      case DT_DIR:
        kind = EntryKind::directory;
        break;
      case DT_LNK:
        kind = EntryKind::link;
        break;
      // Some file systems do not report the type; kind stays empty then, and facts can find it
      // out.
      case DT_UNKNOWN:
        break;
      default:
        kind = EntryKind::other;
        break;
    }
    return Entry{name, kind};
  }
}

SystemResult<FileFacts> DirectoryListing::facts(std::string_view name) const {
  // fstatat needs a terminated string, which a string_view does not promise.
  const std::string owned(name);
  struct stat info;
  if (fstatat(dirfd(static_cast<DIR*>(stream_)), owned.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0) {
    return std::unexpected(errno);
  }
  return facts_of(info);
}

SystemResult<std::filesystem::path> DirectoryListing::real_path() const {
  return path_of_descriptor(dirfd(static_cast<DIR*>(stream_)));
}

}  // namespace tovrel::platform
