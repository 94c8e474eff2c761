#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "core/launcher_identity.h"
#include "core/launcher_main.h"
#include "launcher_run.h"
#include "support/child_process.h"
#include "support/stand_in.h"
#include "support/temp_dir.h"

namespace qv {
namespace {

namespace fs = std::filesystem;
using platform::VarProblem;

TEST(GateBaseAddress, UsesTheVariableOnlyWhenItIsUnicode) {
  EXPECT_EQ(gate_base_address(std::string("http://127.0.0.1:9/")), "http://127.0.0.1:9/");
  EXPECT_EQ(gate_base_address(std::string()), "");
  const std::string built_in = gate_base_address(std::unexpected(VarProblem::Absent));
  EXPECT_TRUE(built_in.starts_with("https://")) << built_in;
  EXPECT_EQ(gate_base_address(std::unexpected(VarProblem::NotUnicode)), built_in);
}

// Traced cases: a set variable wins over the local data folder. An empty one means the working
// directory (/w). A relative one is joined onto the working directory without normalising, so
// "../up/q" under /w/x gives "/w/x/../up/q". With no variable, "quarnvale" is appended to the
// local data folder, and a relative folder is also joined onto /w. An empty working directory
// leaves a relative root unchanged. With neither source there is an error.
TEST(DataRoot, ComesFromTheVariableElseTheLocalDataFolderMadeAbsolute) {
  struct Case {
    std::optional<std::string> launcher_dir;
    std::optional<fs::path> local_data;
    fs::path working_dir;
    std::optional<fs::path> expected;  // none: "no local data directory"
  };
  const Case cases[] = {
      {"/srv/q", "/home/a/.local/share", "/w", "/srv/q"},
      {"", "/home/a/.local/share", "/w", "/w"},
      {"rel", "/home/a/.local/share", "/w", "/w/rel"},
      {"../up/q", std::nullopt, "/w/x", "/w/x/../up/q"},
      {std::nullopt, "/home/a/.local/share", "/w", "/home/a/.local/share/quarnvale"},
      {std::nullopt, "home/.local/share", "/w", "/w/home/.local/share/quarnvale"},
      // No working directory to be had: the root stays as it is.
      {"rel", std::nullopt, "", "rel"},
      {std::nullopt, std::nullopt, "/w", std::nullopt},
  };
  for (const Case& c : cases) {
    auto root = data_root_from(c.launcher_dir, c.local_data, c.working_dir);
    if (c.expected) {
      ASSERT_TRUE(root.has_value());
      EXPECT_EQ(*root, *c.expected);
    } else {
      ASSERT_FALSE(root.has_value());
      // The error's debug() form is the quoted message; the launcher prints this same text after
      // "Error: " when no data folder can be found.
      EXPECT_EQ(root.error()->debug(), "\"no local data directory\"");
    }
  }
}

// Traced cases: a missing installed entry never hands over. The same file, even when reached
// through "..", does not hand over. A current path that no longer exists ("gone") still hands
// over. A directory standing at the installed name counts as existing and so hands over.
TEST(HandOver, OnlyToAnotherExistingEntry) {
  test::TempDir dir;
  test::write_text(dir / "bin" / "quarnvale-launcher.exe", "installed");
  test::write_text(dir / "elsewhere", "running");
  fs::create_directories(dir / "empty" / "bin" / "quarnvale-launcher.exe");
  struct Case {
    fs::path current;
    fs::path installed;
    bool expected;
  };
  const Case cases[] = {
      {dir / "elsewhere", dir / "missing" / "quarnvale-launcher.exe", false},
      {dir / "bin" / "quarnvale-launcher.exe", dir / "bin" / "quarnvale-launcher.exe", false},
      {dir / "elsewhere" / ".." / "bin" / "quarnvale-launcher.exe",
       dir / "bin" / "quarnvale-launcher.exe", false},
      {dir / "elsewhere", dir / "bin" / "quarnvale-launcher.exe", true},
      {dir / "gone", dir / "bin" / "quarnvale-launcher.exe", true},
      {dir / "elsewhere", dir / "empty" / "bin" / "quarnvale-launcher.exe", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.current.string() + " -> " + c.installed.string());
    EXPECT_EQ(must_hand_over({c.current, c.installed, "v0.1.1"}), c.expected);
  }
}

// The backup .old.exe left beside the installed launcher is removed while the identity is built;
// the version is the fixed "v0.1.1" the tests expect everywhere.
TEST(LauncherIdentity, NamesTheInstalledLauncherAndRemovesTheBackup) {
  test::TempDir dir;
  test::write_text(dir / "bin" / ".quarnvale-launcher.old.exe", "old");
  auto identity = launcher_identity(dir / "bin");
  ASSERT_TRUE(identity.has_value());
  EXPECT_EQ(identity->installed_exe, dir / "bin" / "quarnvale-launcher.exe");
  EXPECT_EQ(identity->version, "v0.1.1");
  EXPECT_TRUE(identity->current_exe.is_absolute());
  EXPECT_FALSE(fs::exists(dir / "bin" / ".quarnvale-launcher.old.exe"));
  // A launcher directory that does not exist is no error.
  EXPECT_TRUE(launcher_identity(dir / "nowhere" / "bin").has_value());
}

TEST(LauncherStart, HandsOverToTheInstalledLauncher) {
  test::TempDir dir;
  test::install_stand_in(dir / "bin" / "quarnvale-launcher.exe");
  test::write_text(dir / "bin" / ".quarnvale-launcher.old.exe", "old");
  const test::LauncherOutcome result = test::run_launcher(
      {"one", "two words"}, {{"QUARNVALE_LAUNCHER_DIR", dir.path().string()}}, {}, dir / "bin");
  EXPECT_EQ(result.exit_code, 0);
  EXPECT_EQ(result.err, "");
  ASSERT_TRUE(result.handed_over);
  EXPECT_EQ(result.handed_over->arguments, "[one][two words]");
  EXPECT_FALSE(fs::exists(dir / "bin" / ".quarnvale-launcher.old.exe"));
}

TEST(LauncherStart, EmptyDataRootIsTheWorkingDirectory) {
  test::TempDir dir;
  test::install_stand_in(dir / "bin" / "quarnvale-launcher.exe");
  const test::LauncherOutcome result =
      test::run_launcher({"x"}, {{"QUARNVALE_LAUNCHER_DIR", ""}}, dir.path(), dir / "bin");
  EXPECT_EQ(result.exit_code, 0);
  ASSERT_TRUE(result.handed_over);
  EXPECT_EQ(result.handed_over->arguments, "[x]");
}

TEST(LauncherStart, DataRootIsAbsoluteWhateverTheVariableSays) {
  test::expect_started_under_an_absolute_root({{"QUARNVALE_LAUNCHER_DIR", ""}}, "");
  test::expect_started_under_an_absolute_root({{"QUARNVALE_LAUNCHER_DIR", "rel"}}, "rel");
}

// must_hand_over accepts a directory at the installed name (see OnlyToAnotherExistingEntry), so
// the failure comes only when the launcher tries to start it. No installed_dir is passed, so there
// is no record to wait for.
TEST(LauncherStart, ADirectoryAsTheInstalledLauncherFailsTheHandOver) {
  test::TempDir dir;
  fs::create_directories(dir / "bin" / "quarnvale-launcher.exe");
  const test::LauncherOutcome result =
      test::run_launcher({}, {{"QUARNVALE_LAUNCHER_DIR", dir.path().string()}});
  EXPECT_EQ(result.exit_code, 1);
  EXPECT_TRUE(result.err.starts_with("Error: \"the updated launcher did not start: "))
      << result.err;
  // A single newline shows that the whole error, including the operating system's reason, stays on
  // one line.
  EXPECT_EQ(std::count(result.err.begin(), result.err.end(), '\n'), 1);
}

}  // namespace
}  // namespace qv
