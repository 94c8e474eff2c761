#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>

#include "platform/file_lock.h"

namespace qv::platform {
namespace {

// The descriptor of `path` with the lock held, or -1 when `wait` is off and another holds it.
// flock, not fcntl's record locks: those belong to the process, so two threads of one launcher
// would both "hold" them, and closing any descriptor of the file would let go of them.
Expected<int, IoError> open_locked(const std::filesystem::path& path, bool wait) {
  // Close-on-exec: a started game must not keep the lock after the launcher ends.
  const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  if (fd < 0) return std::unexpected(errno_error(errno, path));
  int result = 0;
  do {
    result = ::flock(fd, LOCK_EX | (wait ? 0 : LOCK_NB));
  } while (result != 0 && errno == EINTR);
  if (result == 0) return fd;
  const int err = errno;
  ::close(fd);
  if (!wait && err == EWOULDBLOCK) return -1;
  return std::unexpected(errno_error(err, path));
}

}  // namespace

struct FileLock::Impl {
  int fd = -1;
  ~Impl() { ::close(fd); }  // closing the only descriptor lets go of the lock
};

Expected<FileLock, IoError> FileLock::acquire(const std::filesystem::path& path) {
  auto fd = open_locked(path, true);
  if (!fd) return std::unexpected(std::move(fd.error()));
  return FileLock(std::make_unique<Impl>(*fd));
}

Expected<std::optional<FileLock>, IoError> FileLock::try_acquire(
    const std::filesystem::path& path) {
  auto fd = open_locked(path, false);
  if (!fd) return std::unexpected(std::move(fd.error()));
  if (*fd < 0) return std::nullopt;
  return FileLock(std::make_unique<Impl>(*fd));
}

FileLock::FileLock(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
FileLock::FileLock(FileLock&& other) noexcept = default;
FileLock& FileLock::operator=(FileLock&& other) noexcept = default;
FileLock::~FileLock() = default;

}  // namespace qv::platform
