#pragma once
// The real launcher in a real window under Xvfb, with a data root of its own, the devgate as its
// gate and headless Chromium as its browser (an xdg-open stub first on PATH). Screens are told
// apart by the button's face and the failure text's colour; flows by files and processes. The
// launcher is the native build or the Windows one under Wine (whose opener reaches the same stub).
#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "launcher_build.h"
#include "marked_processes.h"
#include "support/child_process.h"
#include "support/temp_dir.h"
#include "support/xvfb.h"

namespace qv::test {

// Polls `done` every 50 ms until it holds or `timeout` passes; whether it held.
// The limit only bounds how long a broken road takes to fail: a loaded 2-core machine running
// Wine beside other suites can need far longer than a desk does.
bool eventually(const std::function<bool()>& done,
                std::chrono::milliseconds timeout = std::chrono::seconds(60));

class LauncherSession {
 public:
  // `browser`: whether the stub starts Chromium or only records the address it was given.
  // `root`: the data root, when it is not the session's own (another session's, say).
  LauncherSession(std::string gate_url, LauncherBuild build, bool browser = true,
                  std::filesystem::path root = {});
  // Stops everything the session's launchers started (games, successors, browsers), then the
  // launcher and the display; a process that outlives that fails the test.
  ~LauncherSession();
  LauncherSession(const LauncherSession&) = delete;
  LauncherSession& operator=(const LauncherSession&) = delete;

  const std::filesystem::path& root() const { return root_; }
  // Gives the launchers started from now on `root` as their data root (in place of "root" in
  // dir()).
  void use_root(std::filesystem::path root) { root_ = std::move(root); }
  std::filesystem::path session_file() const { return root_ / "session"; }
  const TempDir& dir() const { return dir_; }
  Xvfb& screen() { return *xvfb_; }

  const LauncherBuild& build() const { return build_; }
  // `path` as the launcher writes it (a Windows path under Wine).
  std::string os_path(const std::filesystem::path& path) const { return build_.os_path(path); }

  // Starts `exe` (the build's launcher when empty) with `args` and waits for its window; false
  // when none came.
  bool start(const std::filesystem::path& exe = {}, const std::vector<std::string>& args = {});
  // The process that start() started (under Wine: the launcher itself, which Wine runs in place).
  int launcher_pid() const { return launcher_->pid(); }
  // Every process that this session's launchers started, themselves included.
  std::vector<MarkedProcess> processes() const;
  // Whether `process` runs the executable `exe`.
  bool runs(const MarkedProcess& process, const std::filesystem::path& exe) const;
  // Stops the launcher and everything it started, as closing the session does.
  void stop();
  // Clicks at window coordinates. Every click comes a pause after the one before, longer than
  // any system's usual double-click time, so that two clicks never make a double click.
  void click(int x, int y);
  void click_button() { click(830, 476); }
  void click_logout() { click(850, 80); }
  // Clicks as a quick hand does, press and release a few milliseconds apart, and leaves the
  // pointer resting there: the window gets no input after the click.
  void click_and_rest(int x, int y);
  // Double-clicks the button, the two clicks 100 ms apart, then moves the pointer away.
  void double_click_button();

  // The primary button shows its off-white face (active), not the disabled look.
  bool button_active();
  // The status box holds accent-coloured text: the failure screen.
  bool failure_shown();
  // A screenshot, also kept as <build>/e2e-evidence/<launcher build>/<name>.png.
  Screenshot shot(const std::string& name);
  // The pixel at window coordinates in a screenshot of the whole screen.
  Screenshot::Pixel at(const Screenshot& shot, int x, int y) const {
    return shot.at(window_x_ + x, window_y_ + y);
  }

 private:
  std::string mark() const;
  void keep_wine_desktop_up();
  // Once the pause after the last click has passed, moves the pointer to window coordinates and
  // runs the xdotool `gesture` there.
  void gesture_at(int x, int y, const std::vector<std::string>& gesture);

  TempDir dir_;
  std::filesystem::path root_;
  std::string gate_url_;
  LauncherBuild build_;
  std::unique_ptr<Xvfb> xvfb_;
  std::unique_ptr<ChildProcess> wine_desktop_;
  std::unique_ptr<ChildProcess> launcher_;
  std::string window_;
  int window_x_ = 0;
  int window_y_ = 0;
  std::chrono::steady_clock::time_point last_click_{};
};

}  // namespace qv::test
