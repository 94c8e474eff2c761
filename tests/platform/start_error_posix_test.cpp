/*
 * Checks has_error_stream on POSIX by pointing descriptor 2 at nothing, at /dev/null and at a
 * pipe, and expects true for both open targets. SwappedStderr does each swap and puts the saved
 * descriptor back when its scope ends.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include "platform/start_error.h"

namespace qv::platform {
namespace {

// Puts `replacement` (or nothing, when -1) in the place of this process's standard error for as
// long as it lives.
class SwappedStderr {
 public:
  // The dup copy is taken before the swap so the destructor has the original to restore.
  explicit SwappedStderr(int replacement) : saved_(::dup(STDERR_FILENO)) {
    if (replacement >= 0) {
      ::dup2(replacement, STDERR_FILENO);
    } else {
      ::close(STDERR_FILENO);
    }
  }
  // Restoring here means later failure messages reach the real standard error.
  ~SwappedStderr() {
    ::dup2(saved_, STDERR_FILENO);
    ::close(saved_);
  }
  // A copy would close the same saved descriptor twice.
  SwappedStderr(const SwappedStderr&) = delete;
  SwappedStderr& operator=(const SwappedStderr&) = delete;

 private:
  int saved_;
};

TEST(StartErrorPosix, AClosedStderrIsNoErrorStreamAndDevNullIsOne) {
  const int null = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
  ASSERT_GE(null, 0);
  int pipe_ends[2];
  ASSERT_EQ(::pipe(pipe_ends), 0);
  bool closed = true, to_null = false, to_pipe = false;
  {
    SwappedStderr swapped(-1);
    closed = has_error_stream();
  }
  {
    SwappedStderr swapped(null);
    to_null = has_error_stream();
  }
  {
    SwappedStderr swapped(pipe_ends[1]);
    to_pipe = has_error_stream();
  }
  ::close(null);
  ::close(pipe_ends[0]);
  ::close(pipe_ends[1]);
  // These checks run only after every swap is undone, so their output can be seen.
  EXPECT_FALSE(closed);
  EXPECT_TRUE(to_null);
  EXPECT_TRUE(to_pipe);
}

}  // namespace
}  // namespace qv::platform
