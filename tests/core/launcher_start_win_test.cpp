// Start-up rules that only Windows paths have.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "core/install_lock.h"
#include "core/launcher_main.h"
#include "core/local_files.h"
#include "platform/os_string.h"
#include "support/scoped_env.h"
#include "support/temp_dir.h"

namespace qv {
namespace {

namespace fs = std::filesystem;

// "D:games" names "games" in the working folder of drive D:, which is not the working folder
// of the process when that lies on another drive. Windows keeps the other drives' working folders
// in the variables "=D:" (set by the command shell and the C runtime), and resolves such a path
// by them. Nothing is created at start, so the drive need not exist.
TEST(LauncherStart, ADriveRelativeRootIsTakenFromThatDrivesWorkingFolder) {
  const std::string letter = fs::current_path().native().starts_with(L"Q:") ? "R" : "Q";
  test::ScopedEnv env;
  env.set(("=" + letter + ":").c_str(), (letter + ":\\qv\\deep").c_str());
  env.set("QUARNVALE_LAUNCHER_DIR", (letter + ":games").c_str());
  fs::path data_root;
  auto started = launcher_main([&](SharedDataRef shared) -> Result<void> {
    data_root = shared->data_root;
    return {};
  });
  ASSERT_TRUE(started) << started.error()->debug();
  EXPECT_EQ(data_root.native(), fs::path(letter + ":\\qv\\deep\\games").native());
}

// A root typed with a trailing blank: Windows drops the blank from a plain path's last part, but
// keeps it in the extended-length form, where it is no longer the last part ("root \session").
// The session and the lock must reach the folder that the plain form names, the game's folder.
TEST(LauncherStart, ARootEndingInABlankIsTheFolderWindowsNamesByIt) {
  test::TempDir dir;
  test::ScopedEnv env("QUARNVALE_LAUNCHER_DIR", platform::os_from_path(dir / "root") + " ");
  fs::path data_root;
  std::optional<std::string> session;
  bool locked = false;
  auto started = launcher_main([&](SharedDataRef shared) -> Result<void> {
    data_root = shared->data_root;
    locked = lock_data_root(data_root).has_value();
    if (write_session(data_root, "token")) session = read_session(data_root);
    return {};
  });
  ASSERT_TRUE(started) << started.error()->debug();
  EXPECT_EQ(data_root.native(), (dir / "root").native());
  EXPECT_TRUE(locked);
  EXPECT_EQ(session, "token");
  EXPECT_EQ(test::read_text(dir / "root" / "session"), "token");
}

}  // namespace
}  // namespace qv
