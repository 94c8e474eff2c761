#pragma once
// The flows tests' shared pieces: the gate's paths, states as lines, a reporter that records
// them, published archives and a fixture with a data root and a test gate.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "core/flows.h"
#include "core/local_files.h"
#include "gate/download.h"
#include "platform/crypto.h"
#include "platform/file.h"
#include "support/closed_port.h"
#include "support/pack.h"
#include "support/temp_dir.h"
#include "support/test_gate.h"

namespace qv::test::flows {

namespace fs = std::filesystem;
using test::Reply;

inline const std::string LAUNCHER = "/launcher?target=windows-x86_64";
inline const std::string LAUNCHER_ARCHIVE = "/launcher/archive?target=windows-x86_64";
inline const std::string ACCOUNT = "/account";
inline const std::string RELEASE = "/release?target=windows-x86_64";
inline const std::string GAME_ARCHIVE = "/release/archive?target=windows-x86_64";
// How a flow that finds the gate unreachable without a fallback ends.
inline const std::string OFFLINE_FAILED_LINE = "Failed(" + std::string(OFFLINE_FAILED) + ")";

// One line per State. Progress states leave out `done`, so a download of any number of chunks
// reads the same; consecutive equal lines are folded into one by `Recorder::lines`.
inline std::string describe(const State& state) {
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

inline std::string release_json(const std::string& version, const std::string& archive,
                                std::uint64_t size, const std::string& sha256) {
  return R"({"version":")" + version + R"(","archive":")" + archive + R"(","size":)" +
         std::to_string(size) + R"(,"sha256":")" + sha256 + R"("})";
}

inline std::string sha256_hex(const fs::path& file) {
  auto bytes = platform::read_file(file);
  EXPECT_TRUE(bytes.has_value());
  const auto digest = platform::sha256(std::as_bytes(std::span(bytes->data(), bytes->size())));
  std::string hex;
  hex_lower(digest, hex);
  return hex;
}

// A published archive on disk and the release record that describes it.
struct Published {
  fs::path file;
  Release release;
  std::string json() const {
    return release_json(release.version, release.archive, release.size, release.sha256);
  }
};

inline Published publish(const fs::path& file, const std::string& version) {
  return {file, {version, file.filename().string(), fs::file_size(file), sha256_hex(file)}};
}

// A game archive, a .tar.gz: one top directory holding the game, and `data` as "data.bin" when
// there is any.
inline Published game_archive(const fs::path& dir, const std::string& version,
                              const std::string& data = "") {
  test::write_text(dir / "src" / ("quarnvale-" + version) / "quarnvale.exe", "game " + version);
  if (!data.empty()) test::write_text(dir / "src" / ("quarnvale-" + version) / "data.bin", data);
  const std::string name = "quarnvale-" + version + ".tar.gz";
  pack(dir / "src", dir / name, {"quarnvale-" + version});
  return publish(dir / name, version);
}

// A launcher archive, a .zip: the executable at its top level.
inline Published launcher_archive(const fs::path& dir, const std::string& version) {
  test::write_text(dir / "launcher" / "quarnvale-launcher.exe", "launcher " + version);
  pack(dir / "launcher", dir / "launcher.zip", {"quarnvale-launcher.exe"});
  return publish(dir / "launcher.zip", version);
}

inline Reply status(int code) {
  Reply reply;
  reply.status = code;
  return reply;
}

inline Reply json_reply(std::string body) {
  Reply reply;
  reply.body = std::move(body);
  return reply;
}

inline Reply serve_file(const fs::path& file) {
  Reply reply;
  reply.content_type = "application/octet-stream";
  reply.file = file;
  return reply;
}

// A data root and a gate for one flow run.
struct Fixture {
  test::TempDir dir;
  test::TestGate gate;
  test::ClosedPort closed_port;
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
  // The gate publishes `version` of the game, served from a real archive (with `data`).
  Published game(const std::string& version, const std::string& data = "") {
    Published published = game_archive(dir / "published", version, data);
    gate.reply("GET", RELEASE, json_reply(published.json()));
    gate.reply("GET", GAME_ARCHIVE, serve_file(published.file));
    return published;
  }
  // A gate whose port nobody listens on.
  void go_offline() { shared.gate = create_gate_client(closed_port.url()); }
};

// Equal, or a prefix match where the expected line ends in "*".
inline bool matches(const std::string& expected, const std::string& actual) {
  if (!expected.empty() && expected.back() == '*') {
    return actual.starts_with(expected.substr(0, expected.size() - 1));
  }
  return expected == actual;
}

inline void expect_lines(const std::vector<std::string>& expected,
                         const std::vector<std::string>& actual) {
  bool same = expected.size() == actual.size();
  for (std::size_t i = 0; same && i < expected.size(); ++i) same = matches(expected[i], actual[i]);
  std::string seen;
  for (const auto& line : actual) seen += "\n  " + line;
  EXPECT_TRUE(same) << "posted:" << seen;
}

}  // namespace qv::test::flows
