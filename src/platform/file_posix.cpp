/*
 * Implements File and read_file with POSIX descriptors. create opens a descriptor and wraps it,
 * with the path kept for error texts, in an Impl that closes it on destruction unless close ran
 * first.
 */
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

#include "platform/file.h"

namespace qv::platform {

struct File::Impl {
  int fd = -1;
  std::filesystem::path path;
  ~Impl() {
    if (fd >= 0) ::close(fd);
  }
};

Expected<File, IoError> File::create(const std::filesystem::path& path, unsigned mode,
                                     bool enforce_mode) {
  // The open mode applies only to a newly created file and is reduced by the umask. O_CLOEXEC
  // keeps started children from inheriting the descriptor.
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, mode);
  if (fd < 0) return std::unexpected(errno_error(errno, path));
  // fchmod sets the exact bits, with no umask applied, on an existing file as well as a new one.
  if (enforce_mode && ::fchmod(fd, mode) != 0) {
    // errno is saved first, because close may overwrite it.
    const int err = errno;
    ::close(fd);
    return std::unexpected(errno_error(err, path));
  }
  return File(std::make_unique<Impl>(fd, path));
}

File::File(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
File::File(File&& other) noexcept = default;
File& File::operator=(File&& other) noexcept = default;
File::~File() = default;

bool File::is_open() const { return impl_ && impl_->fd >= 0; }

Expected<void, IoError> File::write_all(std::span<const std::byte> bytes) {
  if (!is_open()) return std::unexpected(errno_error(EBADF));
  const auto* data = reinterpret_cast<const char*>(bytes.data());
  std::size_t left = bytes.size();
  while (left > 0) {
    // write may accept fewer bytes than asked. The loop advances by n and writes the rest.
    const ssize_t n = ::write(impl_->fd, data, left);
    if (n < 0) {
      if (errno == EINTR) continue;
      return std::unexpected(errno_error(errno, impl_->path));
    }
    data += n;
    left -= static_cast<std::size_t>(n);
  }
  return {};
}

Expected<void, IoError> File::close() {
  if (!is_open()) return {};
  // The descriptor is marked -1 before closing, so the destructor or a second close never closes
  // it again, even if this close fails.
  const int fd = std::exchange(impl_->fd, -1);
  if (::close(fd) != 0 && errno != EINTR) return std::unexpected(errno_error(errno, impl_->path));
  return {};
}

Expected<std::string, IoError> read_file(const std::filesystem::path& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return std::unexpected(errno_error(errno, path));
  std::string bytes;
  char buffer[16384];
  for (;;) {
    // The file is read in 16 KiB pieces until read returns zero at end of file.
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n < 0) {
      if (errno == EINTR) continue;
      const int err = errno;
      ::close(fd);
      return std::unexpected(errno_error(err, path));
    }
    if (n == 0) break;
    bytes.append(buffer, static_cast<std::size_t>(n));
  }
  ::close(fd);
  return bytes;
}

}  // namespace qv::platform
