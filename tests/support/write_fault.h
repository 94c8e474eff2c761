#pragma once
// A disk that fills while one file is written, for tests that must show what follows a failed
// write where no full disk can be had. Injected below the launcher's code, as RenameFault is: on
// Linux the C library's write is replaced within the test program, on Windows the program's
// import of WriteFile.
#include <filesystem>

namespace qv::test {

class WriteFault {
 public:
  enum class Kind {
    Whole,      // the first write to the file fails and writes nothing
    AfterPart,  // the first write writes half of its bytes; the write of the rest fails
  };

  // While this lives, one write to `file` (which need not exist yet) fails with "no space left
  // on device" as `kind` says; every other write goes through, also later ones to `file`, as
  // when another program frees space a moment later. One at a time; not to be created while
  // another thread writes.
  WriteFault(const std::filesystem::path& file, Kind kind);
  ~WriteFault();
  WriteFault(const WriteFault&) = delete;
  WriteFault& operator=(const WriteFault&) = delete;
};

}  // namespace qv::test
