#include <gtest/gtest.h>
#include <windows.h>

#include <string>

#include "platform/start_error.h"
#include "support/temp_dir.h"

namespace qv::platform {
namespace {

// Gives this process `replacement` as its standard error handle for as long as it lives, as the
// system hands a program its handles at start.
class SwappedStderr {
 public:
  explicit SwappedStderr(HANDLE replacement) : saved_(::GetStdHandle(STD_ERROR_HANDLE)) {
    ::SetStdHandle(STD_ERROR_HANDLE, replacement);
  }
  ~SwappedStderr() { ::SetStdHandle(STD_ERROR_HANDLE, saved_); }
  SwappedStderr(const SwappedStderr&) = delete;
  SwappedStderr& operator=(const SwappedStderr&) = delete;

 private:
  HANDLE saved_;
};

// A GUI program started by the shell has no standard handles: no error stream. A redirect to a
// file, a pipe or NUL is one, whatever it leads to.
TEST(StartErrorWin, OnlyARealHandleIsAnErrorStream) {
  test::TempDir dir;
  const HANDLE file = ::CreateFileW((dir / "err.txt").wstring().c_str(), GENERIC_WRITE, 0, nullptr,
                                    CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  const HANDLE null =
      ::CreateFileW(L"NUL", GENERIC_WRITE, FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
  HANDLE read_end = nullptr, write_end = nullptr;
  ASSERT_NE(file, INVALID_HANDLE_VALUE);
  ASSERT_NE(null, INVALID_HANDLE_VALUE);
  ASSERT_TRUE(::CreatePipe(&read_end, &write_end, nullptr, 0));
  struct Case {
    const char* what;
    HANDLE handle;
    bool stream;
  };
  const Case cases[] = {{"no handle", nullptr, false},
                        {"an invalid handle", INVALID_HANDLE_VALUE, false},
                        {"a file", file, true},
                        {"NUL", null, true},
                        {"a pipe", write_end, true}};
  for (const Case& c : cases) {
    bool answer = !c.stream;
    {
      SwappedStderr swapped(c.handle);
      answer = has_error_stream();
    }
    EXPECT_EQ(answer, c.stream) << c.what;
  }
  for (const HANDLE handle : {file, null, read_end, write_end}) ::CloseHandle(handle);
}

}  // namespace
}  // namespace qv::platform
