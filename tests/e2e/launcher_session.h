#pragma once
// The real launcher in a real window under Xvfb, with a data root of its own, the devgate as its
// gate and headless Chromium as its browser (an xdg-open stub first on PATH). Screens are told
// apart by the button's face and the failure text's colour; flows by files and processes.
#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "support/child_process.h"
#include "support/temp_dir.h"
#include "support/xvfb.h"

namespace qv::test {

// Polls `done` every 50 ms until it holds or `timeout` passes; whether it held.
bool eventually(const std::function<bool()>& done,
                std::chrono::milliseconds timeout = std::chrono::seconds(20));

class LauncherSession {
 public:
  // `browser`: whether the stub starts Chromium or only records the address it was given.
  LauncherSession(std::string gate_url, bool browser = true);

  const std::filesystem::path& root() const { return root_; }
  std::filesystem::path session_file() const { return root_ / "session"; }
  const TempDir& dir() const { return dir_; }
  Xvfb& screen() { return *xvfb_; }

  // Starts `exe` (the built launcher by default) and waits for its window; false when none came.
  bool start(const std::filesystem::path& exe = QV_LAUNCHER_EXE);
  int launcher_pid() const { return launcher_->pid(); }
  // Clicks at window coordinates.
  void click(int x, int y);
  void click_button() { click(830, 476); }
  void click_logout() { click(850, 80); }

  // The primary button shows its off-white face (active), not the disabled look.
  bool button_active();
  // The status box holds accent-coloured text: the failure screen.
  bool failure_shown();
  // A screenshot, also kept as <build>/e2e-evidence/<name>.png.
  Screenshot shot(const std::string& name);
  // The pixel at window coordinates in a screenshot of the whole screen.
  Screenshot::Pixel at(const Screenshot& shot, int x, int y) const {
    return shot.at(window_x_ + x, window_y_ + y);
  }

 private:
  TempDir dir_;
  std::filesystem::path root_;
  std::string gate_url_;
  std::unique_ptr<Xvfb> xvfb_;
  std::unique_ptr<ChildProcess> launcher_;
  std::string window_;
  int window_x_ = 0;
  int window_y_ = 0;
};

}  // namespace qv::test
