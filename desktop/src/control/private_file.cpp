/*
 * Replaces a file's content by way of a temporary sibling, so that a failure at any step before
 * the rename leaves the old target as it was. Each failure after the temporary file exists also
 * removes it, and errors come back as system text.
 */
#include "control/private_file.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

#include "platform/files.hpp"
#include "platform/system_error.hpp"

namespace tovrel::control {
namespace {

std::unexpected<std::string> last_error() { return std::unexpected(platform::system_error_text(errno)); }

}  // namespace

std::expected<void, std::string> write_private_file(const std::filesystem::path& path, std::string_view bytes) {
  const auto folder = path.parent_path();
  if (!folder.empty()) {
    if (auto created = platform::create_private_folder(folder); !created) {
      return std::unexpected(platform::system_error_text(created.error()));
    }
  }

  // The temporary name lies in the target's own folder because rename cannot cross file systems. A
  // bare `token` gives `./.token.tmp-XXXXXX`, and mkostemp overwrites the six X characters in
  // place.
  std::string temp = (folder.empty() ? std::filesystem::path(".") : folder) / ("." + path.filename().string());
  temp += ".tmp-XXXXXX";
  const int fd = ::mkostemp(temp.data(), O_CLOEXEC);  // created with mode 0600
  if (fd < 0) return last_error();
  // The code arrives by value, so errno is read before close and unlink can change it.
  const auto fail = [&](int code) {
    ::close(fd);
    ::unlink(temp.c_str());
    return std::unexpected(platform::system_error_text(code));
  };
  // A write may take only part of the bytes, so each pass resumes at `written`; an interrupted
  // call is simply repeated.
  for (size_t written = 0; written < bytes.size();) {
    const ssize_t n = ::write(fd, bytes.data() + written, bytes.size() - written);
    if (n < 0) {
      if (errno == EINTR) continue;
      return fail(errno);
    }
    written += static_cast<size_t>(n);
  }
  if (::fsync(fd) != 0) return fail(errno);
  // `fail` is not used from here on because it would close the descriptor a second time.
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
