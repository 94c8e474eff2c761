// Start-up where the data folder comes from the XDG variables and HOME.
#include <gtest/gtest.h>

#include "core/launcher_identity.h"
#include "core/launcher_main.h"
#include "launcher_run.h"
#include "support/temp_dir.h"

namespace qv {
namespace {

namespace fs = std::filesystem;

// A POSIX variable is bytes in no set encoding, and the root keeps them.
TEST(DataRoot, KeepsAVariableThatIsNoText) {
  auto root = data_root_from(std::string("/srv/q\xff"), "/home/a/.local/share", "/w");
  ASSERT_TRUE(root.has_value());
  EXPECT_EQ(*root, fs::path("/srv/q\xff"));
}

// A link to the installed launcher is the installed launcher.
TEST(HandOver, NotThroughALinkToTheInstalledLauncher) {
  test::TempDir dir;
  test::write_text(dir / "bin" / "quarnvale-launcher.exe", "installed");
  fs::create_symlink(dir / "bin" / "quarnvale-launcher.exe", dir / "link");
  EXPECT_FALSE(must_hand_over(
      {dir / "link", dir / "bin" / ".." / "bin" / "quarnvale-launcher.exe", "v0.1.1"}));
}

TEST(LauncherStart, WithoutAnyDataFolderFails) {
  const test::EnvChanges unset = {{"QUARNVALE_LAUNCHER_DIR", std::nullopt},
                                  {"XDG_DATA_HOME", std::nullopt},
                                  {"HOME", std::nullopt}};
  const test::EnvChanges empty = {
      {"QUARNVALE_LAUNCHER_DIR", std::nullopt}, {"XDG_DATA_HOME", ""}, {"HOME", ""}};
  for (const auto& env : {unset, empty}) {
    const test::LauncherOutcome result = test::run_launcher({}, env);
    EXPECT_EQ(result.exit_code, 1);
    EXPECT_EQ(result.err, "Error: \"no local data directory\"\n");
  }
}

// A relative XDG_DATA_HOME is passed over for HOME's folder, itself made absolute.
TEST(LauncherStart, DataRootIsAbsoluteWhateverTheXdgVariablesSay) {
  test::expect_started_under_an_absolute_root(
      {{"QUARNVALE_LAUNCHER_DIR", std::nullopt}, {"XDG_DATA_HOME", "xdg"}, {"HOME", "."}},
      fs::path(".local") / "share" / "quarnvale");
}

}  // namespace
}  // namespace qv
