#pragma once
// A rename that fails as if another program held the file, for tests that must show what follows
// a failed rename where no lock can make it fail (Linux has none; Wine lets a folder with open
// files be renamed). It is injected below the launcher's own code: on Linux the C library's rename
// is replaced within the test program, on Windows the program's import of MoveFileExW.
#include <filesystem>
#include <system_error>

namespace qv::test {

class RenameFault {
 public:
  // While this lives, every rename of `from` onto `to` in this process fails with code().
  // One at a time; not to be created while another thread renames.
  RenameFault(const std::filesystem::path& from, const std::filesystem::path& to);
  ~RenameFault();
  RenameFault(const RenameFault&) = delete;
  RenameFault& operator=(const RenameFault&) = delete;

  // The error each such rename fails with: access denied on Linux, a sharing violation on Windows.
  static std::error_code code();
};

}  // namespace qv::test
