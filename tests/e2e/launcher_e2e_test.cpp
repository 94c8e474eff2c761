// The built launcher driven like a player would: real window, real clicks, real browser, the
// devgate as its gate. Evidence: files under the data root, processes, and screenshots. Every road
// runs against each configured build: the native launcher, and the Windows one under Wine.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <string>

#include "devgate_process.h"
#include "launcher_build.h"
#include "launcher_session.h"
#include "support/child_process.h"
#include "support/pack.h"
#include "support/temp_dir.h"

namespace qv::test {
namespace {

namespace fs = std::filesystem;
using std::chrono::seconds;

// Whether two screenshots agree in a rectangle given in window coordinates (the window is not
// at the screen's corner under Wine).
bool same_region(const LauncherSession& launcher, const Screenshot& a, const Screenshot& b, int x0,
                 int y0, int x1, int y1) {
  for (int y = y0; y < y1; ++y) {
    for (int x = x0; x < x1; ++x) {
      const auto p = launcher.at(a, x, y), q = launcher.at(b, x, y);
      if (p.r != q.r || p.g != q.g || p.b != q.b) return false;
    }
  }
  return true;
}

bool status_box_same(const LauncherSession& launcher, const Screenshot& a, const Screenshot& b) {
  return same_region(launcher, a, b, 40, 452, 726, 500);
}

// Waits until the check flow has asked for the game release, then for the screen to settle.
bool release_checked(const DevGateProcess& gate, LauncherSession& launcher) {
  return eventually([&] { return gate.output().find("GET /release 200") != std::string::npos; }) &&
         eventually([&] { return launcher.button_active(); });
}

void seed_installed_game(const LauncherBuild& build, const fs::path& root,
                         const std::string& version) {
  fs::create_directories(root / "game");
  fs::copy_file(build.game_file(), root / "game" / "quarnvale.exe");
  write_text(root / "game" / "version", version);
}

class LauncherEndToEnd : public ::testing::TestWithParam<LauncherBuild> {};

INSTANTIATE_TEST_SUITE_P(Builds, LauncherEndToEnd, ::testing::ValuesIn(launcher_builds()),
                         [](const auto& info) { return info.param.name; });

TEST_P(LauncherEndToEnd, SignsInUpdatesPlaysAndLogsOut) {
  DevGateProcess gate(GetParam().gate_args({"--auto-approve"}));
  ASSERT_NE(gate.port(), 0) << gate.output();
  LauncherSession launcher(gate.url(), GetParam());
  ASSERT_TRUE(launcher.start()) << read_text(launcher.dir() / "launcher.err");
  ASSERT_TRUE(eventually([&] { return launcher.button_active(); }));
  launcher.shot("road-1-signed-out");
  EXPECT_FALSE(fs::exists(launcher.session_file()));

  launcher.click_button();  // Connect: the browser signs in
  ASSERT_TRUE(eventually([&] { return fs::exists(launcher.session_file()); }, seconds(90)))
      << read_text(launcher.dir() / "chromium.log");
  // Under Wine the owner-only rule lives in the file's Windows security descriptor, which Wine
  // keeps apart from the Unix mode bits, so the bits say nothing about it there.
  if (!GetParam().under_wine) {
    EXPECT_EQ(fs::status(launcher.session_file()).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write);
  }
  ASSERT_TRUE(release_checked(gate, launcher));
  launcher.shot("road-2-update-available");

  launcher.click_button();  // Update
  ASSERT_TRUE(eventually([&] { return read_text(launcher.root() / "game/version") == "1.0.0"; }));
  // The archive goes after the swap that makes the version visible.
  EXPECT_TRUE(eventually([&] { return !fs::exists(launcher.root() / "quarnvale-demo.tar.gz"); }));
  ASSERT_TRUE(eventually([&] { return launcher.button_active(); }));
  launcher.shot("road-3-ready");

  launcher.click_button();  // Play
  const auto log = launcher.root() / "data" / "demo-game.log";
  ASSERT_TRUE(eventually([&] { return fs::exists(log); }));
  EXPECT_TRUE(eventually([&] { return !launcher.button_active(); })) << "Playing is disabled";
  launcher.shot("road-4-playing");
  const std::string record = read_text(log);
  EXPECT_NE(record.find("cwd=" + launcher.os_path(fs::canonical(launcher.root() / "game")) + "\n"),
            std::string::npos)
      << record;
  EXPECT_NE(record.find("data_dir=" + launcher.os_path(launcher.root() / "data") + "\n"),
            std::string::npos)
      << record;
  EXPECT_NE(record.find("arguments=0\n"), std::string::npos) << record;
  ASSERT_TRUE(eventually([&] { return launcher.button_active(); })) << "Play again after the game";
  launcher.shot("road-5-game-ended");

  launcher.click_button();  // Play again
  ASSERT_TRUE(eventually([&] {
    return read_text(log).find("pid=", record.size()) != std::string::npos;
  })) << "a second run of the game appends to its log";
  EXPECT_TRUE(eventually([&] { return launcher.button_active(); })) << "Play after the second run";

  launcher.click_logout();
  EXPECT_TRUE(eventually([&] { return !fs::exists(launcher.session_file()); }));
  launcher.shot("road-6-signed-out-again");
}

bool accent(const Screenshot::Pixel& p) { return p.r > 225 && p.g > 30 && p.g < 90 && p.b < 60; }

// The right end of the progress fill, found along a row above the status text; 0 without a fill.
int fill_end(const LauncherSession& launcher, const Screenshot& shot) {
  int end = 0;
  for (int x = 42; x < 724; ++x) {
    if (accent(launcher.at(shot, x, 457))) end = x + 1;
  }
  return end;
}

// A screen in the middle of a download: some fill on the left, none at the right end.
bool partly_filled(const LauncherSession& launcher, const Screenshot& shot) {
  return accent(launcher.at(shot, 50, 476)) && !accent(launcher.at(shot, 700, 476));
}

TEST_P(LauncherEndToEnd, ShowsTheDownloadGrowUntilReady) {
  TempDir dir;
  const auto config = dir / "gate.json";
  // 4,000,000 bytes in 64 KiB chunks, 120 ms apart: about 61 chunks over 7.3 s, room enough
  // for several screenshots on a busy machine.
  constexpr std::uintmax_t kPadding = 4'000'000;
  DevGateProcess::write_config(config, R"({"game": {"version": "1.0.0", "padding": )" +
                                           std::to_string(kPadding) +
                                           R"(, "chunk_pause_ms": 120}})");
  DevGateProcess gate(GetParam().gate_args({"--auto-approve", "--config", config.string()}));
  ASSERT_NE(gate.port(), 0) << gate.output();
  LauncherSession launcher(gate.url(), GetParam());
  write_text(launcher.session_file(), sign_in_directly(gate));
  ASSERT_TRUE(launcher.start());
  ASSERT_TRUE(release_checked(gate, launcher));

  launcher.click_button();  // Update
  Screenshot early;
  ASSERT_TRUE(eventually([&] {
    early = launcher.shot("progress-1-downloading");
    return partly_filled(launcher, early);
  })) << gate.output();
  const int first_end = fill_end(launcher, early);
  const auto box = launcher.at(early, 700, 476);
  EXPECT_TRUE(box.r < 60 && box.g < 60 && box.b < 60) << "box fill right of the progress";
  EXPECT_FALSE(accent(launcher.at(early, 922, 502))) << "no accent block under a disabled button";
  // The disabled outline is off-white at 40 %: a grey well below the status box's outline.
  const auto dim = launcher.at(early, 741, 476), bright = launcher.at(early, 41, 476);
  EXPECT_TRUE(dim.r > 80 && dim.r < 190 && bright.r > 225) << dim.r << " " << bright.r;
  EXPECT_FALSE(launcher.button_active());

  Screenshot later;
  EXPECT_TRUE(eventually([&] {
    later = launcher.shot("progress-2-downloading-further");
    return fill_end(launcher, later) > first_end && partly_filled(launcher, later);
  })) << "the fill grows from the left, from x="
      << first_end;

  ASSERT_TRUE(eventually([&] { return read_text(launcher.root() / "game/version") == "1.0.0"; }));
  EXPECT_EQ(fs::file_size(launcher.root() / "game/padding.bin"), kPadding);
  EXPECT_TRUE(eventually([&] { return launcher.button_active(); })) << "Play";
  EXPECT_EQ(fill_end(launcher, launcher.shot("progress-3-ready")), 0);
}

TEST_P(LauncherEndToEnd, CancelDuringSignInReturnsToSignedOut) {
  DevGateProcess gate(GetParam().gate_args());
  ASSERT_NE(gate.port(), 0) << gate.output();
  LauncherSession launcher(gate.url(), GetParam(), /*browser=*/false);
  ASSERT_TRUE(launcher.start());
  ASSERT_TRUE(eventually([&] { return launcher.button_active(); }));
  const Screenshot signed_out = launcher.shot("cancel-1-signed-out");

  launcher.click_button();  // Connect; the browser never comes back
  ASSERT_TRUE(eventually([&] { return fs::exists(launcher.dir() / "opened"); }));
  ASSERT_TRUE(eventually([&] {
    return !status_box_same(launcher, launcher.shot("cancel-2-signing-in"), signed_out);
  }));
  launcher.click_button();  // Cancel
  EXPECT_TRUE(eventually(
      [&] { return status_box_same(launcher, launcher.shot("cancel-3-signed-out"), signed_out); }));
  EXPECT_FALSE(fs::exists(launcher.session_file()));
}

TEST_P(LauncherEndToEnd, CorruptDownloadFailsAndRetryOfflineOffersTheInstalledGame) {
  TempDir dir;
  const auto config = dir / "gate.json";
  DevGateProcess::write_config(
      config, R"({"game": {"version": "2.0.0", "sha256": ")" + std::string(64, '0') + R"("}})");
  DevGateProcess gate(GetParam().gate_args({"--auto-approve", "--config", config.string()}));
  ASSERT_NE(gate.port(), 0) << gate.output();
  LauncherSession launcher(gate.url(), GetParam());
  write_text(launcher.session_file(), sign_in_directly(gate));
  seed_installed_game(GetParam(), launcher.root(), "1.0.0");
  ASSERT_TRUE(launcher.start());
  ASSERT_TRUE(release_checked(gate, launcher));
  const Screenshot online = launcher.shot("corrupt-1-update-available");

  launcher.click_button();  // Update: the archive does not match its digest
  ASSERT_TRUE(eventually([&] { return launcher.failure_shown(); }));
  launcher.shot("corrupt-2-failed");
  EXPECT_EQ(read_text(launcher.root() / "game/version"), "1.0.0");
  EXPECT_TRUE(fs::exists(launcher.root() / "game/quarnvale.exe"));

  gate.stop();
  launcher.click_button();  // Retry, with the gate gone
  ASSERT_TRUE(eventually([&] { return !launcher.failure_shown() && launcher.button_active(); }));
  const Screenshot offline = launcher.shot("corrupt-3-offline-ready");
  // The account label (top right) gains " (offline)".
  EXPECT_FALSE(same_region(launcher, online, offline, 700, 38, 925, 64));
  launcher.click_button();  // Play the installed version
  EXPECT_TRUE(eventually([&] { return fs::exists(launcher.root() / "data/demo-game.log"); }));
}

// The address of a gate that was there a moment ago: nothing answers on it any more.
std::string unreachable_gate_url() {
  int dead_port = 0;
  {
    DevGateProcess gate;
    dead_port = gate.port();
  }
  EXPECT_NE(dead_port, 0);
  return "http://127.0.0.1:" + std::to_string(dead_port);
}

TEST_P(LauncherEndToEnd, WithoutASessionAnUnreachableGateFails) {
  LauncherSession launcher(unreachable_gate_url(), GetParam());
  seed_installed_game(GetParam(), launcher.root(), "1.0.0");
  ASSERT_TRUE(launcher.start());
  EXPECT_TRUE(eventually([&] { return launcher.failure_shown(); }));
  launcher.shot("offline-without-session");
}

// A launcher closed between an install's two renames leaves the previous game only in "old".
// The next start puts it back, so the player can still play it while the gate is away.
TEST_P(LauncherEndToEnd, AGameLeftOnlyInOldIsPlayedOffline) {
  LauncherSession launcher(unreachable_gate_url(), GetParam());
  write_text(launcher.session_file(), "a token");
  seed_installed_game(GetParam(), launcher.root(), "1.0.0");
  fs::rename(launcher.root() / "game", launcher.root() / "old");
  ASSERT_TRUE(launcher.start());
  ASSERT_TRUE(eventually([&] { return !launcher.failure_shown() && launcher.button_active(); }));
  launcher.shot("old-only-offline-ready");
  EXPECT_EQ(read_text(launcher.root() / "game/version"), "1.0.0");
  EXPECT_FALSE(fs::exists(launcher.root() / "old"));
  launcher.click_button();  // Play the previous game
  EXPECT_TRUE(eventually([&] { return fs::exists(launcher.root() / "data/demo-game.log"); }));
}

// A click whose outcome no worker reports (Play, Logout) is drawn without further input. The
// press and the release of a quick click can reach the window in one wake-up, so Play is
// clicked a few times with the pointer left resting on the button.
TEST_P(LauncherEndToEnd, ShowsWhatAClickDidWithoutFurtherInput) {
  DevGateProcess gate(GetParam().gate_args({"--auto-approve"}));
  ASSERT_NE(gate.port(), 0) << gate.output();
  LauncherSession launcher(gate.url(), GetParam());
  write_text(launcher.session_file(), sign_in_directly(gate));
  seed_installed_game(GetParam(), launcher.root(), "1.0.0");
  ASSERT_TRUE(launcher.start());
  ASSERT_TRUE(release_checked(gate, launcher));
  const Screenshot ready = launcher.shot("at-rest-1-ready");

  for (int run = 1; run <= 3; ++run) {
    SCOPED_TRACE("Play, click " + std::to_string(run));
    launcher.click_and_rest(830, 476);
    ASSERT_TRUE(eventually([&] { return !launcher.button_active(); })) << "Playing";
    // The game ends after a few seconds; the window looks at it every second.
    ASSERT_TRUE(eventually([&] { return launcher.button_active(); })) << "Play again";
  }

  launcher.click_and_rest(850, 80);  // Logout
  EXPECT_TRUE(eventually([&] {
    return !same_region(launcher, ready, launcher.shot("at-rest-2-signed-out"), 700, 38, 925, 64);
  })) << "the account label is gone";
  EXPECT_FALSE(fs::exists(launcher.session_file()));
}

// The player's road in a data root deeper than 260 characters: an update whose archive has two
// top folders fails, Retry offers it again, and Update installs the release once it is good; a
// later release with files deeper still replaces it. Every step ends on the screen.
TEST_P(LauncherEndToEnd, UpdatesInADataRootDeeperThan260Characters) {
  TempDir dir;
  write_text(dir / "two-tops" / "a" / "quarnvale.exe", "a");
  write_text(dir / "two-tops" / "b" / "quarnvale.exe", "b");
  pack(dir / "two-tops", dir / "two-tops.tar.gz", {"a", "b"});
  std::string deep = "quarnvale-demo";
  for (int i = 0; i < 6; ++i) deep += "/" + std::string(40, 'f');
  for (const std::string version : {"1.0.0", "2.0.0"}) {
    write_text(dir / version / deep / "asset.txt", version);
    fs::copy_file(GetParam().game_file(), dir / version / "quarnvale-demo" / "quarnvale.exe");
    pack(dir / version, dir / ("quarnvale-" + version + ".tar.gz"), {"quarnvale-demo"});
  }
  const auto config = dir / "gate.json";
  const auto publish = [&](const std::string& version, const std::string& archive) {
    DevGateProcess::write_config(
        config, R"({"game": {"version": ")" + version + R"(", "archive": ")" + archive + R"("}})");
  };
  publish("1.0.0", "two-tops.tar.gz");
  DevGateProcess gate(GetParam().gate_args({"--auto-approve", "--config", config.string()}));
  ASSERT_NE(gate.port(), 0) << gate.output();
  LauncherSession launcher(gate.url(), GetParam());
  fs::path root = launcher.dir() / "root";
  while (launcher.os_path(root).size() < 276) root /= std::string(40, 'd');
  launcher.use_root(root);
  write_text(launcher.session_file(), sign_in_directly(gate));
  ASSERT_TRUE(launcher.start());
  ASSERT_TRUE(release_checked(gate, launcher));

  launcher.click_button();  // Update: the archive has two top folders
  ASSERT_TRUE(eventually([&] { return launcher.failure_shown(); }));
  launcher.shot("deep-1-failed");
  publish("1.0.0", "quarnvale-1.0.0.tar.gz");
  launcher.click_button();  // Retry
  ASSERT_TRUE(eventually([&] { return !launcher.failure_shown() && launcher.button_active(); }));
  launcher.click_button();  // Update
  ASSERT_TRUE(eventually([&] { return read_text(root / "game" / "version") == "1.0.0"; }));
  ASSERT_TRUE(eventually([&] { return launcher.button_active(); })) << "Play";
  launcher.shot("deep-2-ready");
  EXPECT_EQ(read_text(root / "game" / deep.substr(15) / "asset.txt"), "1.0.0");

  publish("2.0.0", "quarnvale-2.0.0.tar.gz");
  launcher.stop();
  ASSERT_TRUE(launcher.start());
  // The window opens on the checking screen, which has no button.
  ASSERT_TRUE(eventually([&] { return launcher.button_active(); }));
  launcher.click_button();  // Update
  ASSERT_TRUE(eventually([&] { return read_text(root / "game" / "version") == "2.0.0"; }));
  ASSERT_TRUE(eventually([&] { return launcher.button_active(); })) << "Play";
  EXPECT_EQ(read_text(root / "game" / deep.substr(15) / "asset.txt"), "2.0.0");
  EXPECT_FALSE(fs::exists(root / "old"));
  EXPECT_FALSE(fs::exists(root / "staging"));
  EXPECT_FALSE(fs::exists(root / "quarnvale-2.0.0.tar.gz"));
}

TEST_P(LauncherEndToEnd, AStoredTokenWithALineEndSignsOut) {
  DevGateProcess gate(GetParam().gate_args({"--auto-approve"}));
  ASSERT_NE(gate.port(), 0) << gate.output();
  LauncherSession launcher(gate.url(), GetParam());
  write_text(launcher.session_file(), sign_in_directly(gate) + "\r\n");  // as an editor saves it
  ASSERT_TRUE(launcher.start());
  ASSERT_TRUE(eventually([&] { return !fs::exists(launcher.session_file()); }));
  EXPECT_TRUE(eventually([&] { return launcher.button_active(); })) << "Connect";
  EXPECT_FALSE(launcher.failure_shown());
  launcher.shot("line-end-token-signed-out");
  EXPECT_EQ(gate.output().find("GET /account"), std::string::npos) << gate.output();
}

std::size_t occurrences(const std::string& text, const std::string& what) {
  std::size_t count = 0;
  for (auto at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++count;
  return count;
}

// The second click of a double click on Update finds the download on the screen, not a second
// Update that would start another flow in place of the first and hide its progress.
TEST_P(LauncherEndToEnd, ADoubleClickOnUpdateShowsTheDownload) {
  TempDir dir;
  const auto config = dir / "gate.json";
  // 1,000,000 bytes in 64 KiB chunks, each after 400 ms: the first bytes come well after the
  // second click, as from a distant gate, and the download takes about 7 s.
  DevGateProcess::write_config(
      config, R"({"game": {"version": "1.0.0", "padding": 1000000, "chunk_pause_ms": 400}})");
  DevGateProcess gate(GetParam().gate_args({"--auto-approve", "--config", config.string()}));
  ASSERT_NE(gate.port(), 0) << gate.output();
  LauncherSession launcher(gate.url(), GetParam());
  write_text(launcher.session_file(), sign_in_directly(gate));
  ASSERT_TRUE(launcher.start());
  ASSERT_TRUE(release_checked(gate, launcher));

  launcher.double_click_button();  // Update
  ASSERT_TRUE(eventually([&] {
    return partly_filled(launcher, launcher.shot("double-update-1-downloading"));
  })) << gate.output();
  ASSERT_TRUE(eventually([&] { return read_text(launcher.root() / "game/version") == "1.0.0"; }));
  EXPECT_TRUE(eventually([&] { return launcher.button_active(); })) << "Play";
  EXPECT_EQ(occurrences(gate.output(), "GET /release 200"), 2u) << "the check and one update\n"
                                                                << gate.output();
  EXPECT_EQ(occurrences(gate.output(), "GET /release/archive"), 1u) << gate.output();
}

// The sign-in flow shows its Cancel button at once, under the pointer: the second click of a
// double click on Connect must not take it, and the sign-in finished in the browser signs in.
TEST_P(LauncherEndToEnd, ADoubleClickOnConnectSignsIn) {
  DevGateProcess gate(GetParam().gate_args({"--auto-approve"}));
  ASSERT_NE(gate.port(), 0) << gate.output();
  LauncherSession launcher(gate.url(), GetParam());
  ASSERT_TRUE(launcher.start());
  ASSERT_TRUE(eventually([&] { return launcher.button_active(); }));
  const Screenshot signed_out = launcher.shot("double-connect-1-signed-out");

  launcher.double_click_button();  // Connect
  ASSERT_TRUE(eventually([&] { return fs::exists(launcher.session_file()); }, seconds(90)))
      << read_text(launcher.dir() / "chromium.log");
  // Signed in: the account name shows at the top right, with Update below it in the button.
  EXPECT_TRUE(eventually([&] {
    const Screenshot now = launcher.shot("double-connect-2-signed-in");
    return launcher.button_active() && !same_region(launcher, signed_out, now, 700, 38, 925, 64);
  })) << gate.output();
}

// Every regular file below `folder`.
std::size_t files_below(const fs::path& folder) {
  std::size_t count = 0;
  for (const auto& entry : fs::recursive_directory_iterator(folder))
    count += entry.is_regular_file();
  return count;
}

// A game release of `count` small files and, when `filler` is not 0, one file of that many
// random bytes (which keep a paced download going), in one top folder packed by tar.
void pack_release(const fs::path& dir, const std::string& archive, int count,
                  std::size_t filler = 0) {
  const fs::path top = dir / "release" / "quarnvale-2";
  fs::create_directories(top / "files");
  for (int i = 0; i < count; ++i) write_text(top / "files" / (std::to_string(i) + ".txt"), "x");
  if (filler > 0) {
    std::mt19937 random;
    std::string bytes(filler, '\0');
    for (char& byte : bytes) byte = static_cast<char>(random());
    write_text(top / "filler.bin", bytes);
  }
  ChildOptions pack;
  pack.argv = {"tar",        "-czf", (dir / archive).string(), "-C", (dir / "release").string(),
               "quarnvale-2"};
  ASSERT_EQ(run_program(pack).exit_code, 0);
}

// Two launchers on one data root, signed in; each is started when the test wants it. Both must
// end with one complete game, downloaded and installed once.
struct TwoLaunchers {
  TwoLaunchers(const LauncherBuild& build, const DevGateProcess& gate)
      : gate(gate), first(gate.url(), build), second(gate.url(), build, true, first.root()) {
    write_text(first.session_file(), sign_in_directly(gate));
  }
  // Waits until the gate has answered `checks` release requests in all and `launcher` offers
  // the update.
  bool offered_the_update(LauncherSession& launcher, std::size_t checks) const {
    return eventually([&] { return occurrences(gate.output(), "GET /release 200") >= checks; }) &&
           eventually([&] { return launcher.button_active(); });
  }
  void expect_one_complete_install(std::size_t files, const std::string& archive) {
    // Tens of thousands of files take Wine minutes on a loaded machine.
    ASSERT_TRUE(eventually([&] { return read_text(first.root() / "game/version") == "2.0.0"; },
                           std::chrono::minutes(5)));
    EXPECT_TRUE(eventually([&] { return first.button_active() && second.button_active(); }))
        << "both show Play";
    EXPECT_EQ(files_below(first.root() / "game"), files + 1) << "the release's files and version";
    EXPECT_EQ(occurrences(gate.output(), "GET /release 200"), 4u)
        << "each launcher checked and updated\n"
        << gate.output();
    EXPECT_EQ(occurrences(gate.output(), "GET /release/archive"), 1u) << gate.output();
    for (const char* leftover : {"staging", "old"}) {
      EXPECT_FALSE(fs::exists(first.root() / leftover)) << leftover;
    }
    EXPECT_FALSE(fs::exists(first.root() / archive));
  }

  const DevGateProcess& gate;
  LauncherSession first;
  LauncherSession second;
};

TEST_P(LauncherEndToEnd, TwoLaunchersOnOneDataRootInstallWhileTheFirstUnpacks) {
  TempDir dir;
  // Enough that the unpack takes a while; Wine creates files about ten times slower.
  const int kFiles = GetParam().under_wine ? 5'000 : 20'000;
  pack_release(dir.path(), "many.tar.gz", kFiles);
  const auto config = dir / "gate.json";
  DevGateProcess::write_config(config,
                               R"({"game": {"version": "2.0.0", "archive": "many.tar.gz"}})");
  DevGateProcess gate(GetParam().gate_args({"--auto-approve", "--config", config.string()}));
  ASSERT_NE(gate.port(), 0) << gate.output();
  TwoLaunchers launchers(GetParam(), gate);
  ASSERT_TRUE(launchers.first.start());
  ASSERT_TRUE(launchers.offered_the_update(launchers.first, 1));
  ASSERT_TRUE(launchers.second.start()) << read_text(launchers.second.dir() / "launcher.err");
  ASSERT_TRUE(launchers.offered_the_update(launchers.second, 2));

  launchers.first.click_button();  // Update
  ASSERT_TRUE(eventually([&] { return fs::exists(launchers.first.root() / "staging"); }));
  launchers.second.click_button();  // Update, while the first unpacks
  launchers.expect_one_complete_install(kFiles, "many.tar.gz");
  launchers.second.shot("two-launchers-unpacking-ready");
}

TEST_P(LauncherEndToEnd, TwoLaunchersOnOneDataRootInstallWhenTheSecondStartsDuringTheDownload) {
  TempDir dir;
  // 4,000,000 random bytes in 64 KiB chunks, 120 ms apart: about 7 s of download.
  pack_release(dir.path(), "slow.tar.gz", 100, 4'000'000);
  const auto config = dir / "gate.json";
  DevGateProcess::write_config(
      config, R"({"game": {"version": "2.0.0", "archive": "slow.tar.gz", "chunk_pause_ms": 120}})");
  DevGateProcess gate(GetParam().gate_args({"--auto-approve", "--config", config.string()}));
  ASSERT_NE(gate.port(), 0) << gate.output();
  TwoLaunchers launchers(GetParam(), gate);
  ASSERT_TRUE(launchers.first.start());
  ASSERT_TRUE(launchers.offered_the_update(launchers.first, 1));

  launchers.first.click_button();  // Update
  ASSERT_TRUE(eventually([&] { return fs::exists(launchers.first.root() / "slow.tar.gz"); }));
  ASSERT_TRUE(launchers.second.start()) << read_text(launchers.second.dir() / "launcher.err");
  ASSERT_TRUE(launchers.offered_the_update(launchers.second, 2));
  launchers.second.click_button();  // Update, while the first downloads
  launchers.expect_one_complete_install(101, "slow.tar.gz");
  EXPECT_EQ(fs::file_size(launchers.first.root() / "game/filler.bin"), 4'000'000u);
}

// The launchers of the session that run `exe`, other than the process `first`.
std::vector<MarkedProcess> successors(const LauncherSession& launcher, int first,
                                      const fs::path& exe) {
  std::vector<MarkedProcess> found;
  for (auto& process : launcher.processes()) {
    if (process.pid != first && launcher.runs(process, exe)) found.push_back(std::move(process));
  }
  return found;
}

TEST_P(LauncherEndToEnd, ReplacesItselfWithThePublishedLauncherAndRestarts) {
  const LauncherBuild& build = GetParam();
  TempDir dir;
  fs::copy_file(build.launcher, dir / "quarnvale-launcher.exe");
  ChildOptions pack;
  pack.argv = {"tar",
               "-czf",
               (dir / "launcher.tar.gz").string(),
               "-C",
               dir.path().string(),
               "quarnvale-launcher.exe"};
  ASSERT_EQ(run_program(pack).exit_code, 0);
  const auto config = dir / "gate.json";
  DevGateProcess::write_config(
      config, R"({"launcher": {"version": "v9.9.9", "archive": "launcher.tar.gz"}})");
  DevGateProcess gate(build.gate_args({"--auto-approve", "--config", config.string()}));
  ASSERT_NE(gate.port(), 0) << gate.output();

  LauncherSession launcher(gate.url(), build);
  const auto bin = launcher.root() / "bin";
  const auto installed = bin / "quarnvale-launcher.exe";
  fs::create_directories(bin);
  fs::copy_file(build.launcher, installed);
  // Arguments that only arrive unchanged when the restart quotes them right.
  const std::vector<std::string> arguments = {"--from-the-test", "two words", R"(a "quoted" one)",
                                              "ends\\", "Zoë"};
  ASSERT_TRUE(launcher.start(installed, arguments));
  const int first = launcher.launcher_pid();

  const auto backup = bin / ".quarnvale-launcher.old.exe";
  ASSERT_TRUE(eventually([&] { return fs::exists(backup); })) << gate.output();
  // Withdrawn at once, or the restarted launcher (still "v0.1.x") would update again.
  DevGateProcess::write_config(config, R"({"launcher": null})");
  std::vector<MarkedProcess> restarted;
  ASSERT_TRUE(eventually([&] {
    return !(restarted = successors(launcher, first, installed)).empty();
  })) << "a new launcher runs from bin";
  const auto& argv = restarted.front().argv;
  EXPECT_EQ(
      std::vector<std::string>(argv.begin() + std::min<std::size_t>(argv.size(), 1), argv.end()),
      arguments)
      << "restarted with the same arguments";
  EXPECT_FALSE(fs::exists(launcher.root() / "launcher.tar.gz"));
  EXPECT_TRUE(launcher.screen().find_window("Quarnvale", seconds(60)).has_value());
  EXPECT_TRUE(eventually([&] { return launcher.button_active(); })) << "the new one is signed out";
  launcher.shot("self-update-restarted");

  if (build.under_wine) {
    // Windows cannot delete the image of a running program: the restarted launcher may start
    // while its predecessor is still ending, and then the backup stays until a later start.
    launcher.stop();
    EXPECT_TRUE(fs::exists(installed));
    ASSERT_TRUE(launcher.start(installed));
  }
  EXPECT_TRUE(eventually([&] { return !fs::exists(backup); })) << "removed at the next start";
}

}  // namespace
}  // namespace qv::test
