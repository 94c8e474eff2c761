/*
 * Thin wrappers over open, lseek and close. O_CLOEXEC keeps spawned children from inheriting the
 * descriptor, and each error carries the path.
 */
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "platform/read_descriptor.h"

namespace qv::platform {

Expected<int, IoError> open_read_descriptor(const std::filesystem::path& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return std::unexpected(errno_error(errno, path));
  return fd;
}

Expected<void, IoError> rewind_descriptor(int fd, const std::filesystem::path& path) {
  if (::lseek(fd, 0, SEEK_SET) < 0) return std::unexpected(errno_error(errno, path));
  return {};
}

void close_descriptor(int fd) {
  // Negative values are skipped, so callers may pass the -1 of a failed open.
  if (fd >= 0) ::close(fd);
}

}  // namespace qv::platform
