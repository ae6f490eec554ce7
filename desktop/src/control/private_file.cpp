#include "control/private_file.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

#include "platform/system_error.hpp"

namespace tovrel::control {
namespace {

std::unexpected<std::string> last_error() { return std::unexpected(platform::system_error_text(errno)); }

std::expected<void, std::string> create_private_folders(const std::filesystem::path& folder) {
  std::vector<std::filesystem::path> missing;
  for (auto current = folder; !current.empty(); current = current.parent_path()) {
    struct stat info;
    if (::stat(current.c_str(), &info) == 0) break;
    if (errno != ENOENT) return last_error();
    missing.push_back(current);
    if (current == current.parent_path()) break;
  }
  for (auto it = missing.rbegin(); it != missing.rend(); ++it) {
    if (::mkdir(it->c_str(), 0700) != 0 && errno != EEXIST) return last_error();
  }
  return {};
}

}  // namespace

std::expected<void, std::string> write_private_file(const std::filesystem::path& path, std::string_view bytes) {
  const auto folder = path.parent_path();
  if (auto created = create_private_folders(folder); !created) return created;

  std::string temp = (folder.empty() ? std::filesystem::path(".") : folder) / ("." + path.filename().string());
  temp += ".tmp-XXXXXX";
  const int fd = ::mkostemp(temp.data(), O_CLOEXEC);  // created with mode 0600
  if (fd < 0) return last_error();
  const auto fail = [&](int code) {
    ::close(fd);
    ::unlink(temp.c_str());
    return std::unexpected(platform::system_error_text(code));
  };
  for (size_t written = 0; written < bytes.size();) {
    const ssize_t n = ::write(fd, bytes.data() + written, bytes.size() - written);
    if (n < 0) {
      if (errno == EINTR) continue;
      return fail(errno);
    }
    written += static_cast<size_t>(n);
  }
  if (::fsync(fd) != 0) return fail(errno);
  if (::close(fd) != 0) {
    const int code = errno;
    ::unlink(temp.c_str());
    return std::unexpected(platform::system_error_text(code));
  }
  if (::rename(temp.c_str(), path.c_str()) != 0) {
    const int code = errno;
    ::unlink(temp.c_str());
    return std::unexpected(platform::system_error_text(code));
  }
  return {};
}

}  // namespace tovrel::control
