// The session file's POSIX mode.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "core/local_files.h"
#include "support/temp_dir.h"

namespace qv {
namespace {

namespace fs = std::filesystem;

TEST(LocalFiles, SessionIsWrittenForItsOwnerOnly) {
  test::TempDir dir;
  const fs::path root = dir / "not" / "yet";
  ASSERT_TRUE(write_session(root, "first-token").has_value());
  // An existing file that others could read is narrowed as it is rewritten.
  ::chmod((root / "session").c_str(), 0644);
  ASSERT_TRUE(write_session(root, "tok").has_value());
  EXPECT_EQ(test::read_text(root / "session"), "tok");
  struct stat info {};
  ASSERT_EQ(::stat((root / "session").c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0600u);

  delete_session(root);
  EXPECT_FALSE(fs::exists(root / "session"));
  delete_session(root);  // nothing there: no effect, no error
}

}  // namespace
}  // namespace qv
