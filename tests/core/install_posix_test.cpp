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

// A link entry that points out of the target, then a file written through it. (On Windows no link
// entry is unpacked at all; the archive tests there show it.)
TEST(InstallArchive, AnArchiveWritingThroughAnEscapingLinkIsRefused) {
  TempDir root;
  write_text(root / "game" / "version", "installed");
  fs::copy_file(kFixtures / "symlink_out.tar.gz", root / "symlink_out.tar.gz");
  const auto result = install_archive(root.path(), root / "symlink_out.tar.gz", "new");
  EXPECT_TRUE(display(result).starts_with("Cannot extract through symlink ")) << display(result);
  EXPECT_EQ(read_text(root / "game" / "version"), "installed");
  EXPECT_FALSE(fs::exists(root / "symlink-escape.txt"));
}

// The one top-level entry is a link to the data root: the "version" write and the swap would act
// on what it names.
TEST(InstallArchive, ALinkAsTheTopDirectoryIsNone) {
  TempDir root;
  write_text(root / "game" / "version", "installed");
  fs::copy_file(kFixtures / "symlink_top.tar.gz", root / "symlink_top.tar.gz");
  const auto result = install_archive(root.path(), root / "symlink_top.tar.gz", "new");
  EXPECT_EQ(display(result), "the archive has no single top directory");
  EXPECT_EQ(read_text(root / "game" / "version"), "installed");
  EXPECT_FALSE(fs::exists(root / "version"));
}

}  // namespace
}  // namespace qv
