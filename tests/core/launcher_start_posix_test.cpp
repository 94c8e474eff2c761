// Start-up where the data folder comes from the XDG variables and HOME.
#include <gtest/gtest.h>

#include "launcher_run.h"

namespace qv {
namespace {

namespace fs = std::filesystem;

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
