#include <fcntl.h>
#include <stdio.h>

#include <cerrno>
#include <string>

#include "support/rename_fault.h"

namespace qv::test {
namespace {

// Set only while a RenameFault lives; read by every rename of the program.
std::string faulty_from;
std::string faulty_to;

}  // namespace

RenameFault::RenameFault(const std::filesystem::path& from, const std::filesystem::path& to) {
  faulty_from = from.native();
  faulty_to = to.native();
}

RenameFault::~RenameFault() {
  faulty_from.clear();
  faulty_to.clear();
}

std::error_code RenameFault::code() { return {EACCES, std::generic_category()}; }

}  // namespace qv::test

// The program's own definition comes before the C library's, for the launcher's code linked into
// it; renameat does the real work.
extern "C" int rename(const char* from, const char* to) noexcept {
  using qv::test::faulty_from;
  using qv::test::faulty_to;
  if (!faulty_to.empty() && faulty_from == from && faulty_to == to) {
    errno = EACCES;
    return -1;
  }
  return ::renameat(AT_FDCWD, from, AT_FDCWD, to);
}
