#include "core/flows.h"

#include <gtest/gtest.h>
#include <httplib.h>
#include <sys/stat.h>

#include <cstdlib>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "core/local_files.h"
#include "gate/download.h"
#include "platform/crypto.h"
#include "platform/file.h"
#include "support/child_process.h"
#include "support/closed_port.h"
#include "support/temp_dir.h"
#include "support/test_gate.h"

namespace qv {
namespace {

namespace fs = std::filesystem;
using test::Reply;

const std::string LAUNCHER = "/launcher?target=windows-x86_64";
const std::string LAUNCHER_ARCHIVE = "/launcher/archive?target=windows-x86_64";
const std::string ACCOUNT = "/account";
const std::string RELEASE = "/release?target=windows-x86_64";
const std::string GAME_ARCHIVE = "/release/archive?target=windows-x86_64";

// One line per State. Progress states leave out `done`, so a download of any number of chunks
// reads the same; consecutive equal lines are folded into one by `Recorder::lines`.
std::string describe(const State& state) {
  struct Describe {
    std::string operator()(const states::SignedOut&) const { return "SignedOut"; }
    std::string operator()(const states::SigningIn&) const { return "SigningIn"; }
    std::string operator()(const states::Checking&) const { return "Checking"; }
    std::string operator()(const states::UpdatingLauncher& s) const {
      return "UpdatingLauncher(" + s.version + " of " + std::to_string(s.total) + ")";
    }
    std::string operator()(const states::LauncherUpdated&) const { return "LauncherUpdated"; }
    std::string operator()(const states::UpdateAvailable& s) const {
      return "UpdateAvailable(" + s.account + ", " + s.version + ")";
    }
    std::string operator()(const states::Downloading& s) const {
      return "Downloading(" + s.account + ", " + s.version + " of " + std::to_string(s.total) + ")";
    }
    std::string operator()(const states::Ready& s) const {
      return "Ready(" + s.account + ", " + s.version + ")";
    }
    std::string operator()(const states::Failed& s) const { return "Failed(" + s.message + ")"; }
  };
  return std::visit(Describe{}, state);
}

// A StateReporter that keeps every State it is given.
class Recorder {
 public:
  StateReporter reporter() {
    return [this](State state) {
      std::lock_guard lock(mutex_);
      states_.push_back(std::move(state));
    };
  }
  std::vector<State> states() const {
    std::lock_guard lock(mutex_);
    return states_;
  }
  std::vector<std::string> lines() const {
    std::vector<std::string> out;
    for (const State& state : states()) {
      std::string line = describe(state);
      if (out.empty() || out.back() != line) out.push_back(std::move(line));
    }
    return out;
  }
  // The `done` of every progress State, in order.
  std::vector<std::uint64_t> progress() const {
    std::vector<std::uint64_t> out;
    for (const State& state : states()) {
      if (auto* d = std::get_if<states::Downloading>(&state)) out.push_back(d->done);
      if (auto* u = std::get_if<states::UpdatingLauncher>(&state)) out.push_back(u->done);
    }
    return out;
  }

 private:
  mutable std::mutex mutex_;
  std::vector<State> states_;
};

std::string release_json(const std::string& version, const std::string& archive, std::uint64_t size,
                         const std::string& sha256) {
  return R"({"version":")" + version + R"(","archive":")" + archive + R"(","size":)" +
         std::to_string(size) + R"(,"sha256":")" + sha256 + R"("})";
}

std::string sha256_hex(const fs::path& file) {
  auto bytes = platform::read_file(file);
  EXPECT_TRUE(bytes.has_value());
  const auto digest = platform::sha256(std::as_bytes(std::span(bytes->data(), bytes->size())));
  std::string hex;
  hex_lower(digest, hex);
  return hex;
}

void run_tool(std::vector<std::string> argv, const fs::path& cwd) {
  test::ChildOptions options;
  options.argv = std::move(argv);
  options.cwd = cwd;
  const test::RunResult result = test::run_program(std::move(options));
  ASSERT_EQ(result.exit_code, 0) << result.err;
}

// A published archive on disk and the release record that describes it.
struct Published {
  fs::path file;
  Release release;
  std::string json() const {
    return release_json(release.version, release.archive, release.size, release.sha256);
  }
};

Published publish(const fs::path& file, const std::string& version) {
  return {file, {version, file.filename().string(), fs::file_size(file), sha256_hex(file)}};
}

// A game archive made by tar and gzip: one top directory holding the game.
Published game_archive(const fs::path& dir, const std::string& version) {
  test::write_text(dir / "src" / ("quarnvale-" + version) / "quarnvale.exe", "game " + version);
  const std::string name = "quarnvale-" + version + ".tar.gz";
  run_tool(
      {"tar", "-czf", (dir / name).string(), "-C", (dir / "src").string(), "quarnvale-" + version},
      dir);
  return publish(dir / name, version);
}

// A launcher archive made by Python's zipfile: the executable at its top level.
Published launcher_archive(const fs::path& dir, const std::string& version) {
  test::write_text(dir / "launcher" / "quarnvale-launcher.exe", "launcher " + version);
  run_tool({"/usr/bin/python3", "-m", "zipfile", "-c", (dir / "launcher.zip").string(),
            "quarnvale-launcher.exe"},
           dir / "launcher");
  return publish(dir / "launcher.zip", version);
}

Reply status(int code) {
  Reply reply;
  reply.status = code;
  return reply;
}

Reply json_reply(std::string body) {
  Reply reply;
  reply.body = std::move(body);
  return reply;
}

Reply serve_file(const fs::path& file) {
  Reply reply;
  reply.content_type = "application/octet-stream";
  reply.file = file;
  return reply;
}

// A data root and a gate for one flow run.
struct Fixture {
  test::TempDir dir;
  test::TestGate gate;
  fs::path root = dir / "root";
  SharedData shared{create_gate_client(gate.url()),
                    root,
                    {dir / "running" / "launcher", root / "bin" / "quarnvale-launcher.exe",
                     std::string(LAUNCHER_VERSION)}};

  void session(const std::string& token) { test::write_text(root / "session", token); }
  void installed(const std::string& version) {
    test::write_text(root / "game" / "version", version);
  }
  void no_launcher_release() { gate.reply("GET", LAUNCHER, status(404)); }
  void account(const std::string& name = "Ann") {
    gate.reply("GET", ACCOUNT, json_reply(R"({"name":")" + name + R"("})"));
  }
  // The gate publishes `version` of the game, served from a real archive.
  Published game(const std::string& version) {
    Published published = game_archive(dir / "published", version);
    gate.reply("GET", RELEASE, json_reply(published.json()));
    gate.reply("GET", GAME_ARCHIVE, serve_file(published.file));
    return published;
  }
  // A gate whose port nobody listens on any more.
  void go_offline() { shared.gate = create_gate_client(test::closed_gate_url()); }
};

using Flow = void (*)(const SharedData&, const StateReporter&);

struct Scenario {
  const char* name;
  Flow flow;
  std::function<void(Fixture&)> arrange;
  std::vector<std::string> expected;
  std::function<void(Fixture&)> verify = [](Fixture&) {};
};

const std::string OFFLINE_FAILED_LINE = "Failed(" + std::string(OFFLINE_FAILED) + ")";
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
       {"Ready(Ann, 2.0)"},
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

// Equal, or a prefix match where the expected line ends in "*".
bool matches(const std::string& expected, const std::string& actual) {
  if (!expected.empty() && expected.back() == '*') {
    return actual.starts_with(expected.substr(0, expected.size() - 1));
  }
  return expected == actual;
}

void expect_lines(const std::vector<std::string>& expected,
                  const std::vector<std::string>& actual) {
  bool same = expected.size() == actual.size();
  for (std::size_t i = 0; same && i < expected.size(); ++i) same = matches(expected[i], actual[i]);
  std::string seen;
  for (const auto& line : actual) seen += "\n  " + line;
  EXPECT_TRUE(same) << "posted:" << seen;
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

TEST(Flows, ProgressCountsUpToTheReleaseSize) {
  Fixture f;
  f.session("tok");
  f.account();
  const Published game = f.game("2.0");
  Recorder recorder;
  update_worker(f.shared, recorder.reporter());
  const std::vector<std::uint64_t> done = recorder.progress();
  ASSERT_FALSE(done.empty());
  EXPECT_TRUE(std::is_sorted(done.begin(), done.end()));
  EXPECT_EQ(done.back(), game.release.size);
  const std::vector<State> seen = recorder.states();
  ASSERT_FALSE(seen.empty());
  const auto* first = std::get_if<states::Downloading>(&seen.front());
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->total, game.release.size);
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
  std::thread a([&] { update_worker(f.shared, first.reporter()); });
  std::thread b([&] { update_worker(f.shared, second.reporter()); });
  a.join();
  b.join();

  EXPECT_EQ(f.gate.count("GET", GAME_ARCHIVE), 1u);
  EXPECT_EQ(describe(first.states().back()), "Ready(Ann, 2.0)");
  EXPECT_EQ(describe(second.states().back()), "Ready(Ann, 2.0)");
  EXPECT_EQ(test::read_text(f.root / "game" / "version"), "2.0");
}

// Puts a stub `xdg-open` first on PATH for the life of the object.
class BrowserStub {
 public:
  BrowserStub(const fs::path& dir, const std::string& body) : old_path_(std::getenv("PATH")) {
    test::write_text(dir / "xdg-open", "#!/bin/sh\n" + body + "\n");
    fs::permissions(dir / "xdg-open", fs::perms::owner_all);
    setenv("PATH", (dir.string() + ":" + old_path_).c_str(), 1);
  }
  ~BrowserStub() { setenv("PATH", old_path_.c_str(), 1); }

 private:
  std::string old_path_;
};

TEST(SignInFlow, FailsWithoutFallbackWhenTheBrowserCannotOpen) {
  Fixture f;
  f.go_offline();
  f.session("tok");
  f.installed("1.0");
  BrowserStub stub(f.dir / "stub", "exit 1");
  Recorder recorder;
  sign_in_worker(f.shared, recorder.reporter());
  const std::vector<std::string> lines = recorder.lines();
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0], "SigningIn");
  EXPECT_TRUE(lines[1].starts_with("Failed(")) << lines[1];
  EXPECT_NE(lines[1], OFFLINE_FAILED_LINE);
  EXPECT_EQ(test::read_text(f.root / "session"), "tok");
}

// The browser's part, played by the test: read the address the stub was given and come back to
// the loopback callback with a grant and the state value.
std::thread browser_returns(const fs::path& address_file) {
  return std::thread([address_file] {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!fs::exists(address_file) && std::chrono::steady_clock::now() < deadline) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    if (!fs::exists(address_file)) {
      ADD_FAILURE() << "the browser was never opened";
      return;
    }
    const std::string address = test::read_text(address_file);
    httplib::Request login;
    httplib::detail::parse_query_text(address.substr(address.find('?') + 1), login.params);
    httplib::Client callback("127.0.0.1", std::stoi(login.get_param_value("port")));
    callback.set_read_timeout(20);
    EXPECT_TRUE(callback.Get("/?grant=g1&state=" + login.get_param_value("state")));
  });
}

TEST(SignInFlow, StoresTheTokenThenChecksUnderOneReporter) {
  Fixture f;
  f.gate.reply("POST", "/session", json_reply(R"({"token":"fresh"})"));
  f.no_launcher_release();
  f.account();
  f.game("2.0");
  const fs::path address = f.dir / "address";
  // Written aside and renamed, so the browser never reads half an address.
  BrowserStub stub(f.dir / "stub", "printf '%s' \"$1\" > '" + address.string() + ".part' && mv '" +
                                       address.string() + ".part' '" + address.string() + "'");
  std::thread browser = browser_returns(address);
  Recorder recorder;
  sign_in_worker(f.shared, recorder.reporter());
  browser.join();
  expect_lines({"SigningIn", "Checking", "UpdateAvailable(Ann, 2.0)"}, recorder.lines());
  EXPECT_EQ(test::read_text(f.root / "session"), "fresh");
  struct stat info {};
  ASSERT_EQ(::stat((f.root / "session").c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0600u);
}

}  // namespace
}  // namespace qv
