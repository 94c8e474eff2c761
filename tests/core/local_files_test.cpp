/*
 * Tests the data root's plain files. read_session and installed_version follow the same rule: they
 * return the whole file exactly as stored, or nothing when it is missing, not UTF-8, or a
 * directory. write_session creates the missing folders above the session and replaces any earlier
 * content, and delete_session does nothing when there is no file.
 */
#include "core/local_files.h"

#include <gtest/gtest.h>

#include "support/temp_dir.h"

namespace qv {
namespace {

namespace fs = std::filesystem;

// Each case writes the same content both as "session" and as "game/version", so both readers are
// held to the same rule; " tok\n" shows that nothing is trimmed.
TEST(LocalFiles, ReadWholeValidTextOrNothing) {
  struct Case {
    const char* name;
    std::optional<std::string> content;  // none: a directory stands under the name
    std::optional<std::string> expected;
  };
  const Case cases[] = {
      {"untrimmed", " tok\n", " tok\n"},
      {"empty", "", ""},
      {"not UTF-8", "tok\xc3", std::nullopt},
      {"a directory", std::nullopt, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    test::TempDir root;
    if (c.content) {
      test::write_text(root / "session", *c.content);
      test::write_text(root / "game" / "version", *c.content);
    } else {
      fs::create_directories(root / "session");
      fs::create_directories(root / "game" / "version");
    }
    EXPECT_EQ(read_session(root.path()), c.expected);
    EXPECT_EQ(installed_version(root.path()), c.expected);
  }
  test::TempDir empty;
  EXPECT_EQ(read_session(empty.path()), std::nullopt);
  EXPECT_EQ(installed_version(empty.path()), std::nullopt);
}

TEST(LocalFiles, SessionIsRewrittenAndDeleted) {
  test::TempDir dir;
  const fs::path root = dir / "not" / "yet";
  // Neither "not" nor "yet" exists yet, so this first write must create both folders before the
  // session file.
  ASSERT_TRUE(write_session(root, "first-token").has_value());
  ASSERT_TRUE(write_session(root, "tok").has_value());
  EXPECT_EQ(test::read_text(root / "session"), "tok");

  delete_session(root);
  EXPECT_FALSE(fs::exists(root / "session"));
  delete_session(root);  // nothing there: no effect, no error
}

// A regular file stands where a folder must be created, so creating the folders fails, and the
// error carries a message saying why.
TEST(LocalFiles, WriteSessionReportsTheFailingStep) {
  test::TempDir dir;
  test::write_text(dir / "file", "x");
  auto written = write_session(dir / "file" / "root", "tok");
  ASSERT_FALSE(written.has_value());
  EXPECT_FALSE(written.error().message.empty());
}

}  // namespace
}  // namespace qv
