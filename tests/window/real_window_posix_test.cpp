// The real launcher binary in a real window on a private X server, drawn by Mesa's software
// renderer: what the window manager and the player see.
#include <gtest/gtest.h>

#include <cstdlib>
#include <thread>

#include "support/child_process.h"
#include "support/temp_dir.h"
#include "support/test_gate.h"
#include "support/xvfb.h"

namespace qv {
namespace {

using namespace std::chrono_literals;

bool near(test::Screenshot::Pixel p, int r, int g, int b, int tolerance = 12) {
  return std::abs(p.r - r) <= tolerance && std::abs(p.g - g) <= tolerance &&
         std::abs(p.b - b) <= tolerance;
}

bool any_in(const test::Screenshot& shot, int x0, int y0, int x1, int y1, int r, int g, int b) {
  for (int y = y0; y < y1; ++y) {
    for (int x = x0; x < x1; ++x) {
      if (near(shot.at(x, y), r, g, b)) return true;
    }
  }
  return false;
}

// The failure screen with its parts at their places (the window sits at the screen's origin,
// as there is no window manager): the status box's off-white outline, the accent failure text,
// the primary Retry button with its accent block, and the logo's two colours.
bool shows_failure_screen(const test::Screenshot& shot) {
  return near(shot.at(41, 470), 239, 232, 220) && near(shot.at(760, 458), 239, 232, 220) &&
         near(shot.at(922, 502), 255, 59, 31) && any_in(shot, 100, 460, 700, 492, 255, 59, 31) &&
         any_in(shot, 40, 40, 390, 98, 255, 59, 31) && any_in(shot, 40, 40, 390, 98, 239, 232, 220);
}

struct Launcher {
  test::TempDir data;
  std::unique_ptr<test::ChildProcess> process;

  Launcher(const test::Xvfb& x, const std::string& gate_url) {
    test::ChildOptions options;
    options.argv = {QV_LAUNCHER_EXE};
    options.env = x.env();
    options.env["LIBGL_ALWAYS_SOFTWARE"] = "1";
    options.env["QUARNVALE_GATE_URL"] = gate_url;
    options.env["QUARNVALE_LAUNCHER_DIR"] = data.path().string();
    options.stderr_file = data / "stderr";
    process = std::make_unique<test::ChildProcess>(options);
  }
};

bool eventually(const std::function<bool()>& condition, std::chrono::milliseconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  while (!condition()) {
    if (std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(100ms);
  }
  return true;
}

TEST(RealWindow, OpensWithTheWindowOptionsAndDrawsTheOfflineFailure) {
  test::Xvfb x;
  Launcher launcher(x, "http://127.0.0.1:9");  // the discard port: nothing listens there
  const auto window = x.find_window("Quarnvale", 20s);
  ASSERT_TRUE(window) << test::read_text(launcher.data / "stderr");

  const test::RunResult props = x.run({"xprop", "-id", *window, "WM_CLASS", "WM_NORMAL_HINTS"});
  EXPECT_NE(props.out.find("WM_CLASS(STRING) = \"quarnvale-launcher\", \"quarnvale-launcher\""),
            std::string::npos)
      << props.out;
  // Not resizable: the minimum and the maximum are the inner size.
  EXPECT_NE(props.out.find("minimum size: 960 by 540"), std::string::npos) << props.out;
  EXPECT_NE(props.out.find("maximum size: 960 by 540"), std::string::npos) << props.out;
  // Only the icon's first values (its width and height) are wanted.
  const test::RunResult icon = x.run({"xprop", "-id", *window, "-len", "8", "_NET_WM_ICON"});
  EXPECT_NE(icon.out.find("Icon (256 x 256)"), std::string::npos) << icon.out;
  const test::RunResult info = x.run({"xwininfo", "-id", *window});
  EXPECT_NE(info.out.find("Width: 960"), std::string::npos);
  EXPECT_NE(info.out.find("Height: 540"), std::string::npos);

  test::Screenshot shot;
  const bool drawn = eventually([&] { return shows_failure_screen(shot = x.screenshot()); }, 20s);
  if (!drawn) (void)x.screenshot(launcher.data / "last-screen.png");
  EXPECT_TRUE(drawn) << "see " << (launcher.data / "last-screen.png");
}

TEST(RealWindow, RetryClickedWithTheMouseRunsTheCheckAgain) {
  test::TestGate gate;
  const std::string launcher_query = "/launcher?target=windows-x86_64";
  gate.reply("GET", launcher_query, test::answer(500, ""));
  test::Xvfb x;
  Launcher launcher(x, gate.url());
  const auto window = x.find_window("Quarnvale", 20s);
  ASSERT_TRUE(window) << test::read_text(launcher.data / "stderr");
  ASSERT_TRUE(eventually([&] { return shows_failure_screen(x.screenshot()); }, 20s));
  ASSERT_EQ(gate.count("GET", launcher_query), 1u);

  x.click(*window, 830, 476);
  EXPECT_TRUE(eventually([&] { return gate.count("GET", launcher_query) == 2; }, 20s));
}

}  // namespace
}  // namespace qv

namespace qv {
namespace {

TEST(RealWindow, WithoutADisplayTheStartFailsWithTheShellsErrorLine) {
  test::TempDir data;
  test::ChildOptions options;
  options.argv = {QV_LAUNCHER_EXE};
  options.env = {{"DISPLAY", std::nullopt},
                 {"WAYLAND_DISPLAY", std::nullopt},
                 {"QUARNVALE_GATE_URL", "http://127.0.0.1:9"},
                 {"QUARNVALE_LAUNCHER_DIR", data.path().string()}};
  const test::RunResult run = test::run_program(options, std::chrono::seconds(20));
  EXPECT_EQ(run.exit_code, 1);
  EXPECT_TRUE(run.err.starts_with("Error: ShellError {")) << run.err;
  EXPECT_EQ(run.err.find('\n'), run.err.size() - 1) << run.err;  // exactly one line
}

}  // namespace
}  // namespace qv
