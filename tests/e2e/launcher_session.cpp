#include "launcher_session.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <sstream>
#include <thread>

namespace qv::test {
namespace {

// Chromium runs in the background so the opener returns at once, as a desktop's opener does;
// `timeout` bounds it, and it inherits the session's mark, by which the session stops it.
constexpr const char* kOpenerStub = R"(#!/bin/sh
printf '%s\n' "$1" >>"$QV_TEST_DIR/opened"
[ "$QV_TEST_BROWSER" = 1 ] || exit 0
timeout 60 chromium --headless --no-sandbox --disable-gpu --no-first-run \
  --disable-background-networking --disable-component-update \
  --user-data-dir="$QV_TEST_DIR/chromium" --dump-dom "$1" >>"$QV_TEST_DIR/chromium.log" 2>&1 &
exit 0
)";

bool near(const Screenshot::Pixel& p, int r, int g, int b) {
  return std::abs(p.r - r) <= 12 && std::abs(p.g - g) <= 12 && std::abs(p.b - b) <= 12;
}

}  // namespace

bool eventually(const std::function<bool()>& done, std::chrono::milliseconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  while (!done()) {
    if (std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return true;
}

LauncherSession::LauncherSession(std::string gate_url, LauncherBuild build, bool browser,
                                 std::filesystem::path root)
    : root_(root.empty() ? dir_ / "root" : std::move(root)),
      gate_url_(std::move(gate_url)),
      build_(std::move(build)),
      xvfb_(std::make_unique<Xvfb>()) {
  write_text(dir_ / "stubs" / "xdg-open", kOpenerStub);
  std::filesystem::permissions(dir_ / "stubs" / "xdg-open", std::filesystem::perms::owner_all);
  write_text(dir_ / "browser", browser ? "1" : "0");
}

LauncherSession::~LauncherSession() {
  stop();
  EXPECT_TRUE(processes().empty()) << "a process of the session outlived it";
}

std::string LauncherSession::mark() const { return "QV_TEST_DIR=" + dir_.path().string(); }

void LauncherSession::stop() {
  // The marked ones first: under Wine the game and a restarted launcher are not in the launcher's
  // process group, so stopping the group alone would leave them running.
  stop_marked_processes(mark());
  launcher_.reset();
}

std::vector<MarkedProcess> LauncherSession::processes() const { return marked_processes(mark()); }

bool LauncherSession::runs(const MarkedProcess& process, const std::filesystem::path& exe) const {
  if (!build_.under_wine) {
    std::error_code ec;
    return std::filesystem::read_symlink("/proc/" + std::to_string(process.pid) + "/exe", ec) ==
           exe;
  }
  // Wine shows the program's Windows command line, whose first argument names the executable
  // either as it was given to wine or as a Windows path (drive letters in either case).
  if (process.argv.empty()) return false;
  const auto lower = [](std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
  };
  const std::string shown = lower(process.argv.front());
  return shown == lower(exe.string()) || shown == lower(build_.os_path(exe));
}

bool LauncherSession::start(const std::filesystem::path& exe,
                            const std::vector<std::string>& args) {
  if (build_.under_wine && std::getenv("WINEPREFIX") == nullptr) {
    ADD_FAILURE() << "the Windows launcher runs inside scripts/with-wine.sh";
    return false;
  }
  if (build_.under_wine) keep_wine_desktop_up();
  ChildOptions options;
  options.argv = build_.command(exe.empty() ? build_.launcher : exe, args);
  options.env = xvfb_->env();
  options.env["QUARNVALE_GATE_URL"] = gate_url_;
  options.env["QUARNVALE_LAUNCHER_DIR"] = build_.os_path(root_);
  options.env["QUARNVALE_DEMO_SECONDS"] = "3";
  options.env["QV_TEST_DIR"] = dir_.path().string();
  options.env["QV_TEST_BROWSER"] = read_text(dir_ / "browser");
  options.env["PATH"] = (dir_ / "stubs").string() + ":" + std::getenv("PATH");
  options.stderr_file = dir_ / "launcher.err";
  launcher_ = std::make_unique<ChildProcess>(options);
  const auto window = xvfb_->find_window("Quarnvale", std::chrono::seconds(60));
  if (!window) {
    shot("no-window");
    ADD_FAILURE() << "no window; the launcher's error stream: " << read_text(dir_ / "launcher.err")
                  << "\nwindows on its display: "
                  << xvfb_->run({"xdotool", "search", "--name", "."}).out;
    return false;
  }
  window_ = *window;
  std::istringstream geometry(xvfb_->run({"xdotool", "getwindowgeometry", "--shell", window_}).out);
  for (std::string line; std::getline(geometry, line);) {
    if (line.starts_with("X=")) window_x_ = std::stoi(line.substr(2));
    if (line.starts_with("Y=")) window_y_ = std::stoi(line.substr(2));
  }
  return true;
}

void LauncherSession::keep_wine_desktop_up() {
  // Windows' shell always runs. Wine's desktop process ends with the last program that uses it,
  // and a launcher starting while it ends (a restarted one, right after its predecessor) waited
  // for it in vain. A notepad on the display of scripts/with-wine.sh, where nothing is looked at,
  // keeps it up for the session.
  if (wine_desktop_) return;
  ChildOptions notepad;
  notepad.argv = {"wine", "notepad"};
  wine_desktop_ = std::make_unique<ChildProcess>(notepad);
  ChildOptions wait;
  wait.argv = {"xdotool", "search", "--sync", "--onlyvisible", "--name", "Notepad"};
  run_program(wait, std::chrono::seconds(30));
}

void LauncherSession::gesture_at(int x, int y, const std::vector<std::string>& gesture) {
  // Windows' default double-click time is 0.5 s, the GUI toolkit's 0.3 s.
  std::this_thread::sleep_until(last_click_ + std::chrono::seconds(1));
  std::vector<std::string> argv = {
      "xdotool", "mousemove", std::to_string(window_x_ + x), std::to_string(window_y_ + y),
      "sleep",   "0.15"};
  argv.insert(argv.end(), gesture.begin(), gesture.end());
  xvfb_->run(std::move(argv));
  last_click_ = std::chrono::steady_clock::now();
}

void LauncherSession::click(int x, int y) {
  // Paced like a hand: the window sees the pointer arrive, the press and the release in separate
  // frames. Moving away afterwards keeps hover looks out of later pixel checks.
  gesture_at(
      x, y,
      {"mousedown", "1", "sleep", "0.1", "mouseup", "1", "sleep", "0.1", "mousemove", "0", "0"});
}

void LauncherSession::click_and_rest(int x, int y) { gesture_at(x, y, {"click", "1"}); }

void LauncherSession::double_click_button() {
  gesture_at(
      830, 476,
      {"click", "--repeat", "2", "--delay", "100", "1", "sleep", "0.1", "mousemove", "0", "0"});
}

bool LauncherSession::button_active() {
  // The top-left inside of the button face, clear of its label.
  const auto shot = xvfb_->screenshot();
  return near(shot.at(window_x_ + 746, window_y_ + 458), 239, 232, 220);
}

bool LauncherSession::failure_shown() {
  const auto shot = xvfb_->screenshot();
  for (int y = window_y_ + 456; y < window_y_ + 496; ++y) {
    for (int x = window_x_ + 44; x < window_x_ + 722; ++x) {
      const auto p = shot.at(x, y);
      if (p.r > 200 && p.g < 110 && p.b < 90) return true;
    }
  }
  return false;
}

Screenshot LauncherSession::shot(const std::string& name) {
  // Kept in the build tree, outliving the test's temporary directory.
  const auto evidence = std::filesystem::path(QV_BINARY_DIR) / "e2e-evidence" / build_.name;
  std::filesystem::create_directories(evidence);
  return xvfb_->screenshot(evidence / (name + ".png"));
}

}  // namespace qv::test
