#include <fcntl.h>
#include <io.h>

#include <cerrno>

#include "platform/extended_path.h"
#include "platform/read_descriptor.h"

namespace qv::platform {

Expected<int, IoError> open_read_descriptor(const std::filesystem::path& path) {
  // Not inherited, so that a game started while an archive is read keeps no hold on it.
  const int fd = ::_wopen(extended_path(path).c_str(), _O_RDONLY | _O_BINARY | _O_NOINHERIT);
  if (fd < 0) return std::unexpected(errno_error(errno, path));
  return fd;
}

Expected<void, IoError> rewind_descriptor(int fd, const std::filesystem::path& path) {
  if (::_lseeki64(fd, 0, SEEK_SET) < 0) return std::unexpected(errno_error(errno, path));
  return {};
}

void close_descriptor(int fd) {
  if (fd >= 0) ::_close(fd);
}

}  // namespace qv::platform
