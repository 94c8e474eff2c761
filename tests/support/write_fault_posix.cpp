#include <sys/uio.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <system_error>

#include "support/write_fault.h"

namespace qv::test {
namespace {

// Set only while a WriteFault lives; read by every write of the program.
std::string faulty_file;
WriteFault::Kind faulty_kind = WriteFault::Kind::Whole;
bool part_written = false;

// The file that `fd` has open; empty for a pipe, a socket or an error.
std::string file_of(int fd) {
  char target[4096];
  const std::string link = "/proc/self/fd/" + std::to_string(fd);
  const ssize_t length = ::readlink(link.c_str(), target, sizeof target);
  return length > 0 ? std::string(target, static_cast<std::size_t>(length)) : std::string();
}

ssize_t real_write(int fd, const void* buffer, std::size_t count) {
  iovec piece{const_cast<void*>(buffer), count};
  return ::writev(fd, &piece, 1);
}

}  // namespace

WriteFault::WriteFault(const std::filesystem::path& file, Kind kind) {
  // The writer opens the file by its full path, which /proc names without links.
  faulty_file = std::filesystem::weakly_canonical(file).native();
  faulty_kind = kind;
  part_written = false;
}

WriteFault::~WriteFault() { faulty_file.clear(); }

}  // namespace qv::test

// The program's own definition comes before the C library's, for the libraries linked into it
// (the archive library's disk writer among them); writev does the real work.
extern "C" ssize_t write(int fd, const void* buffer, size_t count) {
  using qv::test::faulty_file;
  using qv::test::WriteFault;
  if (faulty_file.empty() || count == 0 || qv::test::file_of(fd) != faulty_file) {
    return qv::test::real_write(fd, buffer, count);
  }
  if (qv::test::faulty_kind == WriteFault::Kind::AfterPart && !qv::test::part_written) {
    qv::test::part_written = true;
    return qv::test::real_write(fd, buffer, count / 2);
  }
  faulty_file.clear();
  errno = ENOSPC;
  return -1;
}
