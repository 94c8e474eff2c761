// Installs where POSIX decides: names that are bytes in no encoding, file modes, users.
#include <grp.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include "core/install.h"
#include "install_fixture.h"
#include "support/pack.h"
#include "support/temp_dir.h"

namespace qv {
namespace {

namespace fs = std::filesystem;
using test::display;
using test::LauncherRoot;
using test::pack;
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

// In a child process: hands `tree` to the unprivileged user "nobody" and becomes that user, so
// that permissions hold. Does nothing when not running as root.
bool give_up_root(const fs::path& tree) {
  if (::geteuid() != 0) return true;
  constexpr uid_t kNobody = 65534;
  for (const auto& entry : fs::recursive_directory_iterator(tree)) {
    if (::lchown(entry.path().c_str(), kNobody, kNobody) != 0) return false;
  }
  return ::chown(tree.c_str(), kNobody, kNobody) == 0 && ::setgroups(0, nullptr) == 0 &&
         ::setresgid(kNobody, kNobody, kNobody) == 0 && ::setresuid(kNobody, kNobody, kNobody) == 0;
}

// The final rename is made to fail by an archive whose "." entry leaves the unpack directory
// read-only, so the new launcher cannot be moved out of it. Root ignores that, so the update
// runs in a child that has given up root first.
TEST(InstallLauncherUpdate, AFailedFinalRenameBringsTheOldLauncherBack) {
  LauncherRoot root({});
  fs::remove(root.archive);
  fs::permissions(root / "src", fs::perms::owner_read | fs::perms::owner_exec |
                                    fs::perms::group_read | fs::perms::group_exec |
                                    fs::perms::others_read | fs::perms::others_exec);
  // "." last, so the directory turns read-only only once the launcher is in it.
  pack(root / "src", root / "launcher.tar.gz", {"--no-recursion", "quarnvale-launcher.exe", "."});
  fs::permissions(root / "src", fs::perms::owner_all);
  write_text(root.identity.installed_exe, "old launcher");
  const auto error_file = root / "error.txt";
  EXPECT_EXIT(
      {
        if (!give_up_root(root.dir.path())) std::_Exit(2);
        const auto result = install_launcher_update(root.identity, root / "launcher.tar.gz");
        write_text(error_file, display(result));
        std::_Exit(0);
      },
      ::testing::ExitedWithCode(0), "");
  const auto fresh = (root / "bin" / ".quarnvale-launcher.new" / "quarnvale-launcher.exe").string();
  EXPECT_EQ(read_text(error_file),
            "Permission denied: " + fresh + " -> " + root.identity.installed_exe.string());
  EXPECT_EQ(read_text(root.identity.installed_exe), "old launcher");
  EXPECT_FALSE(fs::exists(root.backup));
  std::error_code ignored;  // lets the temporary directory be removed when not run as root
  fs::permissions(root / "bin" / ".quarnvale-launcher.new", fs::perms::owner_all, ignored);
}
}  // namespace
}  // namespace qv
