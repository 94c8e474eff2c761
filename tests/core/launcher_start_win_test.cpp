// Start-up rules that only Windows paths have.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "core/launcher_main.h"
#include "support/scoped_env.h"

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

}  // namespace
}  // namespace qv
