#include "core/install.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "core/install_lock.h"
#include "core/launcher_identity.h"
#include "install_fixture.h"
#include "platform/file.h"
#include "platform/os_string.h"
#include "support/child_process.h"
#include "support/pack.h"
#include "support/rename_fault.h"
#include "support/run_token.h"
#include "support/scoped_env.h"
#include "support/stand_in.h"
#include "support/temp_dir.h"
#include "support/write_fault.h"

namespace qv {
namespace {

namespace fs = std::filesystem;
using test::read_text;
using test::Reaper;
using test::TempDir;
using test::write_text;

const fs::path kFixtures = fs::path(QV_SOURCE_DIR) / "tests" / "core" / "fixtures";

using test::display;
using test::LauncherRoot;
using test::names_in;
using test::pack;

TEST(UnpackArchive, TheLastExtensionAloneChoosesTheReader) {
  TempDir dir;
  write_text(dir / "src" / "top" / "file.txt", "x");
  pack(dir / "src", dir / "game.tar.gz", {"top"});
  pack(dir / "src", dir / "game.zip", {"top"});
  const struct {
    std::string name;
    fs::path contents;  // a tar.gz or a zip, whatever the name says
    bool accepted;
  } cases[] = {
      {"game.tar.gz", "game.tar.gz", true}, {"game.gz", "game.tar.gz", true},
      {"game.zip", "game.zip", true},       {"game.ZIP", "game.zip", false},
      {"game.tgz", "game.tar.gz", false},   {"game.tar", "game.tar.gz", false},
      {"game", "game.zip", false},          {".gz", "game.tar.gz", false},
      {"game.", "game.zip", false},         {"game.zip.txt", "game.zip", false},
  };
  int folder = 0;  // one for each case, as names that differ in case only may be one file
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path in = dir / "in" / std::to_string(++folder);
    const fs::path out = dir / "out" / std::to_string(folder);
    fs::create_directories(in);
    fs::copy_file(dir / c.contents, in / c.name);
    const auto result = unpack_archive(in / c.name, out);
    if (c.accepted) {
      EXPECT_EQ(display(result), "<success>");
      EXPECT_EQ(read_text(out / "top" / "file.txt"), "x");
    } else {
      EXPECT_EQ(display(result), (in / c.name).string() + " is neither a .zip nor a .tar.gz");
      EXPECT_FALSE(fs::exists(out));
    }
  }
}

TEST(UnpackArchive, AMissingFileIsTheOpenErrorWhateverItsName) {
  TempDir dir;
  for (const char* name : {"missing.zip", "missing.rar"}) {
    const auto result = unpack_archive(dir / name, dir / "out");
    ASSERT_FALSE(result);
    EXPECT_TRUE(is<platform::IoError>(*result.error()));
    EXPECT_EQ(result.error()->display(), "No such file or directory: " + (dir / name).string());
  }
}

// A data root holding an archive "game-1.2.3.<kind>" whose top-level entries are `entries`.
struct GameRoot {
  TempDir dir;
  fs::path archive;
  GameRoot(const std::string& kind, std::vector<std::string> entries) {
    archive = dir / ("game-1.2.3." + kind);
    pack(dir / "src", archive, std::move(entries));
  }
  fs::path operator/(const fs::path& name) const { return dir / name; }
};

TEST(InstallArchive, SwapsTheOneTopDirectoryInAsGameWithItsVersion) {
  for (const std::string kind : {"tar.gz", "zip"}) {
    SCOPED_TRACE(kind);
    GameRoot root(kind, {});
    write_text(root / "src" / "any-name" / "quarnvale.exe", "game");
    write_text(root / "src" / "any-name" / "version", "a stale version, longer than the new");
    pack(root / "src", root.archive, {"any-name"});
    write_text(root / "game" / "from-the-last-release.txt", "old");
    write_text(root / "staging" / "leftover" / "x", "");
    write_text(root / "old" / "leftover", "");

    ASSERT_EQ(display(install_archive(root.dir.path(), root.archive, "1.2.3")), "<success>");
    EXPECT_EQ(names_in(root / "game"), (std::vector<std::string>{"quarnvale.exe", "version"}));
    EXPECT_EQ(read_text(root / "game" / "version"), "1.2.3");
    EXPECT_EQ(names_in(root.dir.path()), (std::vector<std::string>{"game", "src"}));
  }
}

TEST(InstallArchive, WorksIntoAnEmptyDataRoot) {
  GameRoot root("tar.gz", {});
  write_text(root / "src" / "top" / "quarnvale.exe", "game");
  pack(root / "src", root.archive, {"top"});
  ASSERT_EQ(display(install_archive(root.dir.path(), root.archive, "v9")), "<success>");
  EXPECT_EQ(read_text(root / "game" / "version"), "v9");
  EXPECT_FALSE(fs::exists(root / "old"));
}

// What the system says when a file is to be written where a file stands in its path: the
// words, without the path that follows them.
std::string error_writing_below_a_file() {
  TempDir dir;
  write_text(dir / "file", "");
  const auto written = platform::write_file(dir / "file" / "version", "x");
  const std::string message = written ? "<written>" : written.error().message;
  return message.substr(0, message.find(": ") + 2);
}

TEST(InstallArchive, AnArchiveWithoutOneTopDirectoryLeavesTheGameAlone) {
  const std::string no_single_top = "the archive has no single top directory";
  const struct {
    std::string name;
    std::vector<std::string> entries;
    std::string error;  // a prefix of the error text
  } cases[] = {
      {"empty", {}, no_single_top},
      {"two directories", {"a", "b"}, no_single_top},
      {"a directory and a file", {"a", "file"}, no_single_top},
      {"a single file", {"file"}, error_writing_below_a_file()},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    GameRoot root("tar.gz", {});
    write_text(root / "src" / "a" / "x", "");
    write_text(root / "src" / "b" / "x", "");
    write_text(root / "src" / "file", "");
    pack(root / "src", root.archive, c.entries);
    write_text(root / "game" / "version", "installed");

    const auto result = install_archive(root.dir.path(), root.archive, "new");
    EXPECT_TRUE(display(result).starts_with(c.error)) << display(result);
    EXPECT_EQ(names_in(root / "game"), std::vector<std::string>{"version"});
    EXPECT_EQ(read_text(root / "game" / "version"), "installed");
    EXPECT_TRUE(fs::exists(root.archive));
  }
}

// The version is recorded in the unpacked game before it replaces the installed one, so a release
// whose version cannot be recorded (here a folder stands where the file goes) is not installed.
TEST(InstallArchive, AVersionThatCannotBeWrittenLeavesTheGameAlone) {
  for (const std::string kind : {"tar.gz", "zip"}) {
    SCOPED_TRACE(kind);
    GameRoot root(kind, {});
    write_text(root / "src" / "top" / "quarnvale.exe", "new game");
    write_text(root / "src" / "top" / "version" / "inside", "");
    pack(root / "src", root.archive, {"top"});
    write_text(root / "game" / "quarnvale.exe", "installed game");
    write_text(root / "game" / "version", "installed");

    EXPECT_NE(display(install_archive(root.dir.path(), root.archive, "1.2.3")), "<success>");
    EXPECT_EQ(names_in(root / "game"), (std::vector<std::string>{"quarnvale.exe", "version"}));
    EXPECT_EQ(read_text(root / "game" / "quarnvale.exe"), "installed game");
    EXPECT_EQ(read_text(root / "game" / "version"), "installed");
  }
}

// A scanner holding a fresh file of the new game can keep it from taking its place; the previous
// game then goes back to "game", and the install fails with the error of the rename that failed.
TEST(InstallArchive, ASwapThatCannotFinishPutsThePreviousGameBack) {
  GameRoot root("tar.gz", {});
  write_text(root / "src" / "top" / "quarnvale.exe", "new game");
  pack(root / "src", root.archive, {"top"});
  write_text(root / "game" / "quarnvale.exe", "installed game");
  write_text(root / "game" / "version", "1.0");
  const fs::path top = root / "staging" / "top";

  Result<void> result;
  {
    const test::RenameFault held(top, root / "game");
    result = install_archive(root.dir.path(), root.archive, "2.0");
  }
  EXPECT_EQ(display(result),
            platform::io_error(test::RenameFault::code(), top, root / "game").message);
  EXPECT_EQ(names_in(root / "game"), (std::vector<std::string>{"quarnvale.exe", "version"}));
  EXPECT_EQ(read_text(root / "game" / "version"), "1.0");
  EXPECT_EQ(read_text(root / "game" / "quarnvale.exe"), "installed game");
  EXPECT_FALSE(fs::exists(root / "old"));
  EXPECT_EQ(read_text(top / "version"), "2.0") << "the new game waits for the next install";
}

// A disk that fills during the unpack and has room again a moment later: one write of a file in
// the middle of the archive fails, whole or after part of its block. The file must not end up
// with a hole where that block was; the install fails before the swap instead.
TEST(InstallArchive, AFailedWriteFailsTheInstallAndKeepsThePreviousGame) {
  for (const auto kind : {test::WriteFault::Kind::Whole, test::WriteFault::Kind::AfterPart}) {
    SCOPED_TRACE(kind == test::WriteFault::Kind::Whole ? "whole" : "after part");
    GameRoot root("tar.gz", {});
    // Large enough to reach the disk in several writes, none of them all zeros.
    std::string pad;
    for (int i = 0; pad.size() < (3u << 20); ++i) pad += std::to_string(i) + ',';
    write_text(root / "src" / "Quarnvale-2.0" / "a.txt", "first");
    write_text(root / "src" / "Quarnvale-2.0" / "pad.bin", pad);
    write_text(root / "src" / "Quarnvale-2.0" / "z.txt", "last");
    pack(root / "src", root.archive, {"Quarnvale-2.0"});
    write_text(root / "game" / "quarnvale.exe", "installed game");
    write_text(root / "game" / "version", "1.0");

    Result<void> result;
    {
      const test::WriteFault full_disk(root / "staging" / "Quarnvale-2.0" / "pad.bin", kind);
      result = install_archive(root.dir.path(), root.archive, "2.0");
    }
    EXPECT_EQ(display(result), "No space left on device: Quarnvale-2.0/pad.bin");
    EXPECT_EQ(names_in(root / "game"), (std::vector<std::string>{"quarnvale.exe", "version"}));
    EXPECT_EQ(read_text(root / "game" / "quarnvale.exe"), "installed game");
    EXPECT_EQ(read_text(root / "game" / "version"), "1.0");

    ASSERT_EQ(display(install_archive(root.dir.path(), root.archive, "2.0")), "<success>");
    EXPECT_TRUE(read_text(root / "game" / "pad.bin") == pad) << "the retry installs it whole";
    EXPECT_EQ(read_text(root / "game" / "z.txt"), "last");
  }
}

// An install cut off between moving "game" to "old" and moving the new game in leaves the only
// copy of the game in "old"; the next install puts it back before it clears "old", so a release
// that fails to install takes nothing away.
TEST(InstallArchive, AGameLeftOnlyInOldIsPutBackFirst) {
  GameRoot root("tar.gz", {});
  write_text(root / "src" / "a" / "x", "");
  write_text(root / "src" / "b" / "x", "");
  pack(root / "src", root.archive, {"a", "b"});
  write_text(root / "old" / "quarnvale.exe", "previous game");
  write_text(root / "old" / "version", "1.0");

  EXPECT_EQ(display(install_archive(root.dir.path(), root.archive, "2.0")),
            "the archive has no single top directory");
  EXPECT_EQ(read_text(root / "game" / "quarnvale.exe"), "previous game");
  EXPECT_EQ(read_text(root / "game" / "version"), "1.0");
  EXPECT_FALSE(fs::exists(root / "old"));
}

// When "old" cannot go back, nothing is removed: it stays the one copy for a later try.
TEST(InstallArchive, AGameThatCannotBePutBackFailsTheInstallAndStays) {
  GameRoot root("tar.gz", {});
  write_text(root / "src" / "top" / "quarnvale.exe", "new game");
  pack(root / "src", root.archive, {"top"});
  write_text(root / "old" / "quarnvale.exe", "previous game");
  write_text(root / "staging" / "leftover", "");

  Result<void> result;
  {
    const test::RenameFault held(root / "old", root / "game");
    result = install_archive(root.dir.path(), root.archive, "2.0");
  }
  EXPECT_EQ(display(result),
            platform::io_error(test::RenameFault::code(), root / "old", root / "game").message);
  EXPECT_EQ(read_text(root / "old" / "quarnvale.exe"), "previous game");
  EXPECT_TRUE(fs::exists(root / "staging" / "leftover"));
  EXPECT_FALSE(fs::exists(root / "game"));
}

TEST(RestorePreviousGameAtStart, PutsTheGameBackUnlessAnotherRunHoldsTheLock) {
  TempDir root;
  write_text(root / "old" / "version", "1.0");
  {
    auto installing = lock_data_root(root.path());
    ASSERT_TRUE(installing);
    restore_previous_game_at_start(root.path());
    EXPECT_FALSE(fs::exists(root / "game")) << "another run may be between its renames";
  }
  restore_previous_game_at_start(root.path());
  EXPECT_EQ(read_text(root / "game" / "version"), "1.0");
  EXPECT_FALSE(fs::exists(root / "old"));

  // With a game in place "old" is a leftover for the next install to clear, not a game to restore.
  write_text(root / "old" / "version", "0.9");
  restore_previous_game_at_start(root.path());
  EXPECT_EQ(read_text(root / "game" / "version"), "1.0");
}

// Games and their tools mark their own files read-only; the next install removes them anyway.
TEST(InstallArchive, ReadOnlyFilesDoNotBlockTheNextInstall) {
  GameRoot root("zip", {});
  write_text(root / "src" / "top" / "quarnvale.exe", "new game");
  pack(root / "src", root.archive, {"top"});
  write_text(root / "game" / "quarnvale.exe", "installed game");
  write_text(root / "game" / "saves" / "slot1", "");
  write_text(root / "staging" / "leftover" / "x", "");
  for (const char* name : {"game/quarnvale.exe", "game/saves/slot1", "staging/leftover/x"}) {
    test::make_read_only(root / name);
  }

  ASSERT_EQ(display(install_archive(root.dir.path(), root.archive, "2.0")), "<success>");
  EXPECT_EQ(read_text(root / "game" / "quarnvale.exe"), "new game");
  EXPECT_EQ(names_in(root.dir.path()), (std::vector<std::string>{"game", "src"}));
}

TEST(InstallArchive, HostileArchivesWriteNothingOutsideTheirDirectory) {
  const struct {
    std::string fixture;
    // Where the archive tries to write, relative to the data root. A place outside it (from the
    // root of the drive) is the run's own: the archive is written anew for each run.
    fs::path escape;
    std::string error;  // a prefix of the error text
  } cases[] = {
      {"zip_slip.zip", "zip-slip.txt", "Path contains '..'"},
      {"absolute.tar.gz", test::for_this_run("/tmp/qv-absolute-XXXXXXXXXXXX.txt"),
       "Path is absolute"},
      {"hardlink_out.tar.gz", "outside.txt", "Path contains '..'"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.fixture);
    TempDir root;
    write_text(root / "game" / "version", "installed");
    write_text(root / "outside.txt", "untouched");
    if (c.escape.has_root_directory()) {
      test::copy_for_this_run(kFixtures / c.fixture, root / c.fixture);
      ASSERT_FALSE(fs::exists(root / c.escape))
          << (root / c.escape).string() << " exists before the install";
    } else {
      fs::copy_file(kFixtures / c.fixture, root / c.fixture);
    }

    const auto result = install_archive(root.path(), root / c.fixture, "new");
    EXPECT_TRUE(display(result).starts_with(c.error)) << display(result);
    EXPECT_EQ(read_text(root / "game" / "version"), "installed");
    if (c.escape == "outside.txt") {
      EXPECT_EQ(fs::hard_link_count(root / "outside.txt"), 1u);
    } else {
      EXPECT_FALSE(fs::exists(root / c.escape));
    }
    EXPECT_EQ(read_text(root / "outside.txt"), "untouched");
  }
}

// Windows drops a trailing dot or blank from plain paths: a top folder unpacked under such a name
// would be missed by the "version" write or the swap, on every retry alike.
TEST(InstallArchive, ATopFolderNamedSoThatWindowsChangesItIsRefusedNamingIt) {
  const struct {
    std::string fixture;
    std::string error;
  } cases[] = {
      {"top_trailing_dot.zip", "Path has a part ending in '.' or ' ': Quarnvale./quarnvale.exe"},
      {"top_trailing_blank.tar.gz", "Path has a part ending in '.' or ' ': Quarnvale /"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.fixture);
    TempDir root;
    write_text(root / "game" / "version", "installed");
    fs::copy_file(kFixtures / c.fixture, root / c.fixture);
    EXPECT_EQ(display(install_archive(root.path(), root / c.fixture, "new")), c.error);
    EXPECT_EQ(names_in(root / "game"), std::vector<std::string>{"version"});
    EXPECT_EQ(read_text(root / "game" / "version"), "installed");
    EXPECT_TRUE(fs::exists(root / c.fixture));
  }
}

TEST(InstallLauncherUpdate, ReplacesTheInstalledLauncherKeepingABackup) {
  LauncherRoot root({"quarnvale-launcher.exe", "readme.txt"});
  write_text(root.identity.installed_exe, "old launcher");
  write_text(root.backup, "an earlier backup");
  write_text(root / "bin" / ".quarnvale-launcher.new" / "leftover", "");

  ASSERT_EQ(display(install_launcher_update(root.identity, root.archive)), "<success>");
  EXPECT_EQ(read_text(root.identity.installed_exe), "new launcher");
  EXPECT_EQ(read_text(root.backup), "old launcher");
  EXPECT_EQ(names_in(root / "bin"),
            (std::vector<std::string>{".quarnvale-launcher.old.exe", "quarnvale-launcher.exe"}));
  EXPECT_FALSE(fs::exists(root.archive));
}

// A read-only backup, installed launcher or leftover neither blocks the next self-update nor the
// removal of the backup at the next start.
TEST(InstallLauncherUpdate, ReadOnlyFilesBlockNeitherTheUpdateNorTheCleanUpAtStart) {
  LauncherRoot root({"quarnvale-launcher.exe"});
  write_text(root.identity.installed_exe, "old launcher");
  write_text(root.backup, "an earlier backup");
  write_text(root / "bin" / ".quarnvale-launcher.new" / "leftover", "");
  for (const fs::path& file : {root.identity.installed_exe, root.backup,
                               root / "bin" / ".quarnvale-launcher.new" / "leftover"}) {
    test::make_read_only(file);
  }

  ASSERT_EQ(display(install_launcher_update(root.identity, root.archive)), "<success>");
  EXPECT_EQ(read_text(root.identity.installed_exe), "new launcher");
  EXPECT_EQ(read_text(root.backup), "old launcher");
  test::make_read_only(root.backup);
  ASSERT_TRUE(launcher_identity(root / "bin"));
  EXPECT_EQ(names_in(root / "bin"), std::vector<std::string>{"quarnvale-launcher.exe"});
}

// Another program can keep the new launcher from taking its place; the previous one then goes
// back, and the update fails with the error of the rename that failed.
TEST(InstallLauncherUpdate, AFailedFinalRenameBringsTheOldLauncherBack) {
  LauncherRoot root({"quarnvale-launcher.exe"});
  write_text(root.identity.installed_exe, "old launcher");
  const fs::path fresh = root / "bin" / ".quarnvale-launcher.new" / "quarnvale-launcher.exe";

  Result<void> result;
  {
    const test::RenameFault held(fresh, root.identity.installed_exe);
    result = install_launcher_update(root.identity, root.archive);
  }
  EXPECT_EQ(
      display(result),
      platform::io_error(test::RenameFault::code(), fresh, root.identity.installed_exe).message);
  EXPECT_EQ(read_text(root.identity.installed_exe), "old launcher");
  EXPECT_FALSE(fs::exists(root.backup));
  EXPECT_EQ(read_text(fresh), "new launcher") << "left for the next update to clear";
}

TEST(InstallLauncherUpdate, InstallsTheFirstLauncherWithoutABackup) {
  LauncherRoot root({"quarnvale-launcher.exe"});
  ASSERT_EQ(display(install_launcher_update(root.identity, root.archive)), "<success>");
  EXPECT_EQ(read_text(root.identity.installed_exe), "new launcher");
  EXPECT_EQ(names_in(root / "bin"), std::vector<std::string>{"quarnvale-launcher.exe"});
}

TEST(InstallLauncherUpdate, AnArchiveWithoutTheLauncherAtItsTopLeavesTheInstalledOne) {
  for (const std::string top : {"sub", "readme.txt"}) {
    SCOPED_TRACE(top);
    LauncherRoot root({top});
    if (top == "sub") fs::rename(root / "src" / "sub", root / "src" / "quarnvale-launcher.exe.d");
    write_text(root.identity.installed_exe, "old launcher");
    const auto result = install_launcher_update(root.identity, root.archive);
    EXPECT_EQ(display(result), "the archive holds no quarnvale-launcher");
    EXPECT_EQ(read_text(root.identity.installed_exe), "old launcher");
    EXPECT_FALSE(fs::exists(root.backup));
  }
}

TEST(InstallLauncherUpdate, ADirectoryNamedLikeTheLauncherIsNoLauncher) {
  LauncherRoot root({});
  fs::remove(root / "src" / "quarnvale-launcher.exe");
  write_text(root / "src" / "quarnvale-launcher.exe" / "inside", "");
  fs::remove(root.archive);
  pack(root / "src", root.archive, {"quarnvale-launcher.exe"});
  write_text(root.identity.installed_exe, "old launcher");
  EXPECT_EQ(display(install_launcher_update(root.identity, root.archive)),
            "the archive holds no quarnvale-launcher");
  EXPECT_EQ(read_text(root.identity.installed_exe), "old launcher");
}

TEST(StartGame, RunsTheGameInItsDirectoryWithTheDataDirectorySet) {
  TempDir root;
  test::install_stand_in(root / "game" / "quarnvale.exe");
  std::optional<platform::Process> game;
  {
    test::ScopedEnv env("QUARNVALE_DATA_DIR", "/somewhere/else");
    auto started = start_game(root.path());
    ASSERT_TRUE(started) << started.error()->display();
    game = std::move(*started);
  }
  Reaper reaper(game->id());
  ASSERT_EQ(game->wait().value_or(-1), 0);
  const auto record = test::stand_in_record(root / "game");
  ASSERT_TRUE(record);
  EXPECT_EQ(record->arguments, "");
  EXPECT_EQ(record->working_directory, platform::os_from_path(fs::canonical(root / "game")));
  EXPECT_EQ(record->data_dir, platform::os_from_path(root / "data"));
  EXPECT_FALSE(fs::exists(root / "data"));
}

TEST(StartGame, WithoutAGameFailsAndCreatesNothing) {
  TempDir root;
  auto game = start_game(root.path());
  ASSERT_FALSE(game);
  EXPECT_TRUE(is<platform::IoError>(*game.error()));
  EXPECT_TRUE(fs::is_empty(root.path()));
}

}  // namespace
}  // namespace qv
