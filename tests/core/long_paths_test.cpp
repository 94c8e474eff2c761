// Data roots and release files deeper than the classic 260 characters of Windows paths. Wine
// shows that limit where the C++ library lists folders, so the cross-built suite runs these too.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <future>
#include <string>
#include <thread>

#include "core/flows.h"
#include "core/install.h"
#include "core/launcher_identity.h"
#include "core/local_files.h"
#include "flows_fixture.h"
#include "install_fixture.h"
#include "support/pack.h"
#include "support/temp_dir.h"

namespace qv {
namespace {

namespace fs = std::filesystem;
using namespace test::flows;
using test::display;
using test::names_in;
using test::read_text;
using test::write_text;

// A path below `base` of at least `length` characters, made of 40-character folder names.
fs::path deep_below(const fs::path& base, std::size_t length) {
  fs::path path = base;
  while (path.native().size() < length) path /= std::string(40, 'd');
  return path;
}

// Runs `body` on a thread of its own and returns once it has ended. A body still running after
// `limit` fails the test and ends the test program there, since it still uses the test's objects.
// The limit only bounds how long a broken road takes to fail.
void ends_within(std::chrono::seconds limit, const std::function<void()>& body) {
  std::packaged_task<void()> task(body);
  auto ended = task.get_future();
  std::thread runner(std::move(task));
  if (ended.wait_for(limit) == std::future_status::ready) {
    runner.join();
    return;
  }
  ADD_FAILURE() << "still running after " << limit.count() << " s";
  std::fflush(stdout);
  std::_Exit(1);
}

// The player's road: an update whose archive has two top folders fails, then Update is clicked
// again for a good release. Each flow must end with its outcome on the screen.
TEST(LongPaths, AnUpdateAfterAFailedInstallEnds) {
  Fixture f;
  f.root = deep_below(f.dir.path(), 276);
  f.shared.data_root = f.root;
  f.session("tok");
  f.account();
  write_text(f.dir / "two-tops" / "a" / "quarnvale.exe", "a");
  write_text(f.dir / "two-tops" / "b" / "quarnvale.exe", "b");
  fs::create_directories(f.dir / "bad");
  test::pack(f.dir / "two-tops", f.dir / "bad" / "quarnvale-1.5.tar.gz", {"a", "b"});
  const Published bad = publish(f.dir / "bad" / "quarnvale-1.5.tar.gz", "1.5");
  f.gate.reply("GET", RELEASE, json_reply(bad.json()));
  f.gate.reply("GET", GAME_ARCHIVE, serve_file(bad.file));

  Recorder failed;
  ends_within(std::chrono::seconds(120), [&] { update_worker(f.shared, failed.reporter()); });
  EXPECT_EQ(failed.lines().back(), "Failed(the archive has no single top directory)");

  f.game("2.0");
  Recorder updated;
  ends_within(std::chrono::seconds(120), [&] { update_worker(f.shared, updated.reporter()); });
  EXPECT_EQ(updated.lines().back(), "Ready(Ann, 2.0)");
  EXPECT_EQ(read_text(f.root / "game" / "quarnvale.exe"), "game 2.0");
  EXPECT_FALSE(fs::exists(f.root / "staging"));
}

// Each release replaces the last; the one before is removed as "old" with its deep files.
TEST(LongPaths, ReleasesReplaceEachOtherAtAnyDepth) {
  const struct {
    const char* name;
    std::size_t root_length;  // of the data root, at least
    int folders;              // 40-character folders between the game's top and its file
  } cases[] = {
      {"files deeper than 260 characters", 0, 6},
      {"a data root deeper than 260 characters", 276, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    test::TempDir dir;
    const fs::path root = deep_below(dir / "root", c.root_length);
    std::string inner = "top";
    for (int i = 0; i < c.folders; ++i) inner += "/" + std::string(40, 'f');
    for (const std::string version : {"1.0", "2.0"}) {
      SCOPED_TRACE(version);
      const fs::path source = dir / ("src-" + version);
      write_text(source / inner / "deep.txt", "file of " + version);
      write_text(source / "top" / "quarnvale.exe", "game " + version);
      const fs::path archive = root / ("game-" + version + ".tar.gz");
      fs::create_directories(root);
      test::pack(source, archive, {"top"});

      ASSERT_EQ(display(install_archive(root, archive, version)), "<success>");
      EXPECT_EQ(read_text(root / "game" / inner.substr(4) / "deep.txt"), "file of " + version);
      EXPECT_EQ(read_text(root / "game" / "version"), version);
      EXPECT_EQ(names_in(root), std::vector<std::string>{"game"});
    }
  }
}

// The session, the self-update and the start-up clean-up of its backup, all in a data root
// deeper than 260 characters.
TEST(LongPaths, TheLauncherKeepsItsFilesInADeepDataRoot) {
  test::TempDir dir;
  const fs::path root = deep_below(dir / "root", 276);
  ASSERT_TRUE(write_session(root, "tok"));
  EXPECT_EQ(read_session(root), "tok");

  LauncherIdentity identity;
  identity.installed_exe = root / "bin" / "quarnvale-launcher.exe";
  for (const std::string version : {"1", "2"}) {
    SCOPED_TRACE(version);
    write_text(dir / "src" / "quarnvale-launcher.exe", "launcher " + version);
    write_text(dir / "src" / "readme.txt", "");
    test::pack(dir / "src", root / "launcher.zip", {"quarnvale-launcher.exe", "readme.txt"});
    ASSERT_EQ(display(install_launcher_update(identity, root / "launcher.zip")), "<success>");
    EXPECT_EQ(read_text(identity.installed_exe), "launcher " + version);
  }
  EXPECT_EQ(read_text(root / "bin" / ".quarnvale-launcher.old.exe"), "launcher 1");
  ASSERT_TRUE(launcher_identity(root / "bin"));
  EXPECT_EQ(names_in(root / "bin"), std::vector<std::string>{"quarnvale-launcher.exe"});

  delete_session(root);
  EXPECT_EQ(read_session(root), std::nullopt);
  EXPECT_FALSE(fs::exists(root / "session"));
}

}  // namespace
}  // namespace qv
