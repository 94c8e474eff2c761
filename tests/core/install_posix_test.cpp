// Installs where POSIX decides: names that are bytes in no encoding, links.
#include <gtest/gtest.h>

#include "core/install.h"
#include "install_fixture.h"
#include "support/temp_dir.h"

namespace qv {
namespace {

namespace fs = std::filesystem;
using test::display;
using test::read_text;
using test::TempDir;
using test::write_text;

const fs::path kFixtures = fs::path(QV_SOURCE_DIR) / "tests" / "core" / "fixtures";

TEST(UnpackArchive, ANameThatIsNotUnicodeIsRefusedAndShownWithReplacements) {
  TempDir dir;
  write_text(dir / "game.\xff", "not looked at");
  const auto result = unpack_archive(dir / "game.\xff", dir / "out");
  EXPECT_EQ(display(result),
            (dir / "game.").string() + "\xEF\xBF\xBD is neither a .zip nor a .tar.gz");
}

// A link entry that points out of the target, then a file written through it. (Where links
// cannot be made, as under Wine, the link entry becomes a folder and nothing escapes either.)
TEST(InstallArchive, AnArchiveWritingThroughAnEscapingLinkIsRefused) {
  TempDir root;
  write_text(root / "game" / "version", "installed");
  fs::copy_file(kFixtures / "symlink_out.tar.gz", root / "symlink_out.tar.gz");
  const auto result = install_archive(root.path(), root / "symlink_out.tar.gz", "new");
  EXPECT_TRUE(display(result).starts_with("Cannot extract through symlink ")) << display(result);
  EXPECT_EQ(read_text(root / "game" / "version"), "installed");
  EXPECT_FALSE(fs::exists(root / "symlink-escape.txt"));
}

}  // namespace
}  // namespace qv
