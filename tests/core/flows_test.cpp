#include "core/flows.h"

#include <gtest/gtest.h>
#include <httplib.h>

#include <cstdlib>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "core/install_lock.h"
#include "core/local_files.h"
#include "flows_fixture.h"
#include "gate/download.h"
#include "install_fixture.h"
#include "platform/crypto.h"
#include "platform/file.h"
#include "support/child_process.h"
#include "support/closed_port.h"
#include "support/pattern.h"
#include "support/temp_dir.h"
#include "support/test_gate.h"

namespace qv {
namespace {

namespace fs = std::filesystem;
using namespace test::flows;
using test::Reply;

using Flow = void (*)(const SharedData&, const StateReporter&);

struct Scenario {
  const char* name;
  Flow flow;
  std::function<void(Fixture&)> arrange;
  std::vector<std::string> expected;
  std::function<void(Fixture&)> verify = [](Fixture&) {};
};

const std::string OFFLINE_READY_1 = "Ready(" + std::string(OFFLINE_ACCOUNT) + ", 1.0)";

const std::vector<Scenario>& scenarios() {
  static const std::vector<Scenario> table = {
      {"no session file",
       check_worker,
       [](Fixture& f) { f.no_launcher_release(); },
       {"Checking", "SignedOut"}},
      {"401 deletes the session",
       check_worker,
       [](Fixture& f) {
         f.no_launcher_release();
         f.session("stale");
         f.gate.reply("GET", ACCOUNT, status(401));
       },
       {"Checking", "SignedOut"},
       [](Fixture& f) { EXPECT_FALSE(fs::exists(f.root / "session")); }},
      {"an empty session is a token",
       check_worker,
       [](Fixture& f) {
         f.no_launcher_release();
         f.session("");
         f.gate.reply("GET", ACCOUNT, status(401));
       },
       {"Checking", "SignedOut"},
       [](Fixture& f) {
         EXPECT_EQ(f.gate.count("GET", ACCOUNT), 1u);
         EXPECT_FALSE(fs::exists(f.root / "session"));
       }},
      {"a session that is not UTF-8 is no session",
       check_worker,
       [](Fixture& f) {
         f.no_launcher_release();
         f.session("tok\xff");
       },
       {"Checking", "SignedOut"}},
      // No header can carry it, so it is never sent and no retry could help: signed out.
      {"a token with a line end is no session",
       check_worker,
       [](Fixture& f) {
         f.no_launcher_release();
         f.session("tok-preset\r\n");
       },
       {"Checking", "SignedOut"},
       [](Fixture& f) {
         EXPECT_EQ(f.gate.count("GET", ACCOUNT), 0u);
         EXPECT_FALSE(fs::exists(f.root / "session"));
       }},
      {"a token with a control character is no session to update with",
       update_worker,
       [](Fixture& f) { f.session("tok\x7f"); },
       {"SignedOut"},
       [](Fixture& f) { EXPECT_FALSE(fs::exists(f.root / "session")); }},
      {"same launcher version, game missing",
       check_worker,
       [](Fixture& f) {
         f.gate.reply("GET", LAUNCHER, json_reply(release_json("v0.1.1", "l.zip", 1, "00")));
         f.session("tok");
         f.account();
         f.game("2.0");
       },
       {"Checking", "UpdateAvailable(Ann, 2.0)"},
       [](Fixture& f) {
         const auto sent = f.gate.requests();
         const auto account =
             std::find_if(sent.begin(), sent.end(), [](auto& r) { return r.target == ACCOUNT; });
         ASSERT_NE(account, sent.end());
         EXPECT_EQ(account->header("Authorization"), "Bearer tok");
       }},
      {"installed version equals the release",
       check_worker,
       [](Fixture& f) {
         f.no_launcher_release();
         f.session("tok");
         f.installed("2.0");
         f.account();
         f.game("2.0");
       },
       {"Checking", "Ready(Ann, 2.0)"}},
      {"a version file with a line break differs",
       check_worker,
       [](Fixture& f) {
         f.no_launcher_release();
         f.session("tok");
         f.installed("2.0\n");
         f.account();
         f.game("2.0");
       },
       {"Checking", "UpdateAvailable(Ann, 2.0)"}},
      {"a status error on the launcher release fails",
       check_worker,
       [](Fixture& f) {
         f.gate.reply("GET", LAUNCHER, status(500));
         f.session("tok");
       },
       {"Checking", "Failed(the server answered 500)"}},
      {"401 on the release is an ordinary status error",
       check_worker,
       [](Fixture& f) {
         f.no_launcher_release();
         f.session("tok");
         f.account();
         f.gate.reply("GET", RELEASE, status(401));
       },
       {"Checking", "Failed(the server answered 401)"},
       [](Fixture& f) { EXPECT_TRUE(fs::exists(f.root / "session")); }},
      {"offline with session and game",
       check_worker,
       [](Fixture& f) {
         f.go_offline();
         f.session("tok");
         f.installed("1.0");
       },
       {"Checking", OFFLINE_READY_1}},
      {"offline without a session",
       check_worker,
       [](Fixture& f) {
         f.go_offline();
         f.installed("1.0");
       },
       {"Checking", OFFLINE_FAILED_LINE}},
      {"offline without a game",
       check_worker,
       [](Fixture& f) {
         f.go_offline();
         f.session("tok");
       },
       {"Checking", OFFLINE_FAILED_LINE}},
      {"update without a session", update_worker, [](Fixture&) {}, {"SignedOut"}},
      {"update to the installed version downloads nothing",
       update_worker,
       [](Fixture& f) {
         f.session("tok");
         f.installed("2.0");
         f.account();
         f.game("2.0");
       },
       {"Downloading(Ann, 2.0 of *", "Ready(Ann, 2.0)"},
       [](Fixture& f) {
         EXPECT_EQ(f.gate.count("GET", GAME_ARCHIVE), 0u);
         EXPECT_FALSE(fs::exists(f.root / "quarnvale-2.0.tar.gz"));
       }},
      {"update downloads and installs",
       update_worker,
       [](Fixture& f) {
         f.session("tok");
         f.installed("1.0");
         f.account();
         f.game("2.0");
       },
       {"Downloading(Ann, 2.0 of *", "Ready(Ann, 2.0)"},
       [](Fixture& f) {
         EXPECT_EQ(test::read_text(f.root / "game" / "version"), "2.0");
         EXPECT_EQ(test::read_text(f.root / "game" / "quarnvale.exe"), "game 2.0");
         EXPECT_FALSE(fs::exists(f.root / "quarnvale-2.0.tar.gz"));
       }},
      {"a corrupt download fails and keeps the game",
       update_worker,
       [](Fixture& f) {
         f.session("tok");
         f.installed("1.0");
         f.account();
         Published game = f.game("2.0");
         game.release.sha256 = std::string(64, '0');
         f.gate.reply("GET", RELEASE, json_reply(game.json()));
       },
       {"Downloading(Ann, 2.0 of *", "Failed(the download is corrupt)"},
       [](Fixture& f) {
         EXPECT_EQ(test::read_text(f.root / "game" / "version"), "1.0");
         EXPECT_TRUE(fs::exists(f.root / "quarnvale-2.0.tar.gz"));
       }},
      {"update offline falls back",
       update_worker,
       [](Fixture& f) {
         f.go_offline();
         f.session("tok");
         f.installed("1.0");
       },
       {OFFLINE_READY_1}},
  };
  return table;
}

TEST(Flows, PostTheExpectedStates) {
  for (const Scenario& scenario : scenarios()) {
    SCOPED_TRACE(scenario.name);
    Fixture fixture;
    scenario.arrange(fixture);
    Recorder recorder;
    scenario.flow(fixture.shared, recorder.reporter());
    expect_lines(scenario.expected, recorder.lines());
    scenario.verify(fixture);
  }
}

// The archive comes in several pieces (the HTTP client hands on at most 64 KiB at a time), so
// a total that followed the bytes so far would show below the release's size.
TEST(Flows, ProgressCountsUpToTheReleaseSize) {
  Fixture f;
  f.session("tok");
  f.account();
  const Published game = f.game("2.0", test::incompressible(200 * 1024));
  Recorder recorder;
  update_worker(f.shared, recorder.reporter());
  const std::vector<std::uint64_t> done = recorder.progress();
  ASSERT_GT(done.size(), 1u);
  EXPECT_TRUE(std::is_sorted(done.begin(), done.end()));
  EXPECT_EQ(done.back(), game.release.size);
  const std::vector<State> seen = recorder.states();
  ASSERT_FALSE(seen.empty());
  EXPECT_TRUE(std::holds_alternative<states::Downloading>(seen.front()));
  for (const State& state : seen) {
    if (const auto* downloading = std::get_if<states::Downloading>(&state)) {
      EXPECT_EQ(downloading->total, game.release.size) << "at " << downloading->done;
    }
  }
  EXPECT_EQ(describe(seen.back()), "Ready(Ann, 2.0)");
}

TEST(Flows, AnotherLauncherVersionReplacesTheLauncherAndEndsTheCheck) {
  Fixture f;
  // Lacks the leading v of the launcher's own "v0.1.1", so it differs.
  const Published launcher = launcher_archive(f.dir / "published", "0.1.1");
  f.gate.reply("GET", LAUNCHER, json_reply(launcher.json()));
  f.gate.reply("GET", LAUNCHER_ARCHIVE, serve_file(launcher.file));
  f.session("tok");
  Recorder recorder;
  check_worker(f.shared, recorder.reporter());
  const std::string progress =
      "UpdatingLauncher(0.1.1 of " + std::to_string(launcher.release.size) + ")";
  expect_lines({"Checking", progress, "LauncherUpdated"}, recorder.lines());
  EXPECT_EQ(test::read_text(f.root / "bin" / "quarnvale-launcher.exe"), "launcher 0.1.1");
  EXPECT_FALSE(fs::exists(f.root / "launcher.zip"));
  EXPECT_EQ(f.gate.count("GET", ACCOUNT), 0u);  // the session is not read
}

// Makes `dir` the process's working directory until the object goes.
class WorkingDirectory {
 public:
  explicit WorkingDirectory(const fs::path& dir) : old_(fs::current_path()) {
    fs::create_directories(dir);
    fs::current_path(dir);
  }
  ~WorkingDirectory() { fs::current_path(old_); }
  WorkingDirectory(const WorkingDirectory&) = delete;
  WorkingDirectory& operator=(const WorkingDirectory&) = delete;

 private:
  fs::path old_;
};

// An empty data root is the working directory: both installs land there as anywhere else.
TEST(Flows, AnEmptyDataRootInstallsIntoTheWorkingDirectory) {
  {
    Fixture f;
    f.session("tok");
    f.account();
    f.game("2.0");
    f.shared.data_root = "";
    WorkingDirectory inside(f.root);
    Recorder recorder;
    update_worker(f.shared, recorder.reporter());
    expect_lines({"Downloading(Ann, 2.0 of *", "Ready(Ann, 2.0)"}, recorder.lines());
    EXPECT_EQ(test::read_text(f.root / "game" / "quarnvale.exe"), "game 2.0");
  }
  {
    Fixture f;
    const Published launcher = launcher_archive(f.dir / "published", "0.2.0");
    f.gate.reply("GET", LAUNCHER, json_reply(launcher.json()));
    f.gate.reply("GET", LAUNCHER_ARCHIVE, serve_file(launcher.file));
    f.shared.data_root = "";
    f.shared.identity.installed_exe = fs::path("bin") / "quarnvale-launcher.exe";
    WorkingDirectory inside(f.root);
    Recorder recorder;
    check_worker(f.shared, recorder.reporter());
    EXPECT_EQ(describe(recorder.states().back()), "LauncherUpdated");
    EXPECT_EQ(test::read_text(f.root / "bin" / "quarnvale-launcher.exe"), "launcher 0.2.0");
  }
}

// Runs `flow` twice at once, as two workers on one data root do, and returns once both ended.
void run_together(WorkerFlow flow, const SharedData& shared, Recorder& first, Recorder& second) {
  std::thread a([&] { flow(shared, first.reporter()); });
  std::thread b([&] { flow(shared, second.reporter()); });
  a.join();
  b.join();
}

// Two update flows started together share one archive name and the install directories; the
// second must wait for the first and then find the game installed.
TEST(Flows, OverlappingUpdatesInstallOnce) {
  Fixture f;
  f.session("tok");
  f.account();
  Published game = f.game("2.0");
  Reply slow = serve_file(game.file);
  slow.chunk_delay = std::chrono::milliseconds(20);
  f.gate.reply("GET", GAME_ARCHIVE, slow);

  Recorder first;
  Recorder second;
  run_together(update_worker, f.shared, first, second);

  EXPECT_EQ(f.gate.count("GET", GAME_ARCHIVE), 1u);
  EXPECT_EQ(describe(first.states().back()), "Ready(Ann, 2.0)");
  EXPECT_EQ(describe(second.states().back()), "Ready(Ann, 2.0)");
  EXPECT_EQ(test::read_text(f.root / "game" / "version"), "2.0");
}

// Another launcher installs on the data root: the update shows the download it waits for from
// the start, and once the other one has installed the release it finds the game current.
TEST(Flows, UpdateShowsTheDownloadWhileAnotherInstallHoldsTheDataRoot) {
  Fixture f;
  f.session("tok");
  f.account();
  const Published game = f.game("2.0");
  auto other = lock_data_root(f.root);
  ASSERT_TRUE(other);
  Recorder recorder;
  std::thread update([&] { update_worker(f.shared, recorder.reporter()); });
  // Without a report before the wait, the flow posts nothing until the lock is let go: a minute
  // bounds the test then.
  for (int i = 0; i < 6000 && recorder.states().empty(); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  const std::vector<std::string> while_waiting = recorder.lines();
  f.installed("2.0");
  { platform::FileLock released = std::move(*other); }
  update.join();

  const std::string downloading =
      "Downloading(Ann, 2.0 of " + std::to_string(game.release.size) + ")";
  expect_lines({downloading}, while_waiting);
  EXPECT_EQ(recorder.progress(), std::vector<std::uint64_t>{0});
  expect_lines({downloading, "Ready(Ann, 2.0)"}, recorder.lines());
  EXPECT_EQ(f.gate.count("GET", GAME_ARCHIVE), 0u);
}

// Serves a file slowly, a few bytes at a time, and counts the transfers that run at once. A
// transfer stops counting just before its last bytes go out, so one whose client has them all
// is never counted beside a later one. Any thread.
class SlowArchive {
 public:
  explicit SlowArchive(const fs::path& file) : bytes_(test::read_text(file)) {}

  void serve(const httplib::Request&, httplib::Response& response) {
    {
      std::lock_guard lock(mutex_);
      most_at_once_ = std::max(most_at_once_, ++running_);
    }
    response.set_content_provider(bytes_.size(), "application/octet-stream",
                                  [this](std::size_t offset, std::size_t, httplib::DataSink& sink) {
                                    std::this_thread::sleep_for(std::chrono::milliseconds(20));
                                    const std::size_t n =
                                        std::min<std::size_t>(16, bytes_.size() - offset);
                                    if (offset + n == bytes_.size()) {
                                      std::lock_guard lock(mutex_);
                                      --running_;
                                    }
                                    return sink.write(bytes_.data() + offset, n);
                                  });
  }
  int most_at_once() const {
    std::lock_guard lock(mutex_);
    return most_at_once_;
  }

 private:
  const std::string bytes_;
  mutable std::mutex mutex_;
  int running_ = 0;
  int most_at_once_ = 0;
};

// Two check flows that find another launcher version at once, as two launchers on one data root
// do, share the archive's name and the launcher's names: the second waits for the data root's lock
// while the first downloads and installs. (After the wait it installs the same launcher again.)
TEST(Flows, OverlappingSelfUpdatesTakeTurns) {
  // Made before the gate, so that they outlast its threads.
  test::TempDir published;
  const Published launcher = launcher_archive(published.path(), "0.1.1");
  SlowArchive archive(launcher.file);
  Fixture f;
  f.gate.reply("GET", LAUNCHER, json_reply(launcher.json()));
  f.gate.handle("GET", "/launcher/archive",
                [&](const httplib::Request& request, httplib::Response& response) {
                  archive.serve(request, response);
                });
  const fs::path installed = f.shared.identity.installed_exe;
  test::write_text(installed, "launcher 0.1.0");

  Recorder first;
  Recorder second;
  run_together(check_worker, f.shared, first, second);

  EXPECT_EQ(describe(first.states().back()), "LauncherUpdated");
  EXPECT_EQ(describe(second.states().back()), "LauncherUpdated");
  EXPECT_EQ(archive.most_at_once(), 1);
  EXPECT_EQ(test::read_text(installed), "launcher 0.1.1");
  // One backup, a whole launcher; neither the archive nor the unpack folder is left.
  EXPECT_EQ(test::names_in(installed.parent_path()),
            (std::vector<std::string>{".quarnvale-launcher.old.exe", "quarnvale-launcher.exe"}));
  const std::string backup =
      test::read_text(installed.parent_path() / ".quarnvale-launcher.old.exe");
  EXPECT_TRUE(backup == "launcher 0.1.0" || backup == "launcher 0.1.1") << backup;
  EXPECT_FALSE(fs::exists(f.root / launcher.release.archive));
}

}  // namespace
}  // namespace qv
