// The Windows program where Windows is stricter than Wine, seen through the real
// quarnvale-launcher.exe under Wine: a library planted beside it, and a start error where the
// program has no error stream. These roads exist on Windows only.
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "devgate_process.h"
#include "launcher_build.h"
#include "launcher_session.h"
#include "marked_processes.h"
#include "support/child_process.h"
#include "support/temp_dir.h"
#include "support/xvfb.h"

namespace qv::test {
namespace {

namespace fs = std::filesystem;
using std::chrono::seconds;

std::vector<LauncherBuild> windows_builds() {
  std::vector<LauncherBuild> builds;
  for (const LauncherBuild& build : launcher_builds()) {
    if (build.under_wine) builds.push_back(build);
  }
  return builds;
}

class WindowsProgram : public ::testing::TestWithParam<LauncherBuild> {};

INSTANTIATE_TEST_SUITE_P(Builds, WindowsProgram, ::testing::ValuesIn(windows_builds()),
                         [](const auto& info) { return info.param.name; });
// A build configured without the Windows launcher has no case here.
GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(WindowsProgram);

// The window library asks for dwmapi.dll by its bare name, and the loader's default order looks
// in the program's folder first: a copy planted beside a fresh launcher (in a Downloads folder)
// would be loaded and take over the process. The test's copy only leaves a mark when loaded.
TEST_P(WindowsProgram, TakesNoLibraryPlantedBesideIt) {
  DevGateProcess gate(GetParam().gate_args());
  ASSERT_NE(gate.port(), 0) << gate.output();
  LauncherSession launcher(gate.url(), GetParam(), false);
  const fs::path downloads = launcher.dir() / "downloads";
  fs::create_directories(downloads);
  fs::copy_file(GetParam().launcher, downloads / "quarnvale-launcher.exe");
  fs::copy_file(GetParam().launcher.parent_path() / "planted-library" / "dwmapi.dll",
                downloads / "dwmapi.dll");

  const bool window = launcher.start(downloads / "quarnvale-launcher.exe");
  EXPECT_FALSE(fs::exists(downloads / "planted-loaded")) << "the planted library was loaded";
  ASSERT_TRUE(window) << read_text(launcher.dir() / "launcher.err");
  EXPECT_TRUE(eventually([&] { return launcher.button_active(); })) << "the window runs";
  launcher.shot("planted-library-ignored");
}

// A start error's one line goes to the error stream when the program has one. Started by the
// shell, as from Explorer or a shortcut, a GUI program has none (Wine's `start` hands it no
// standard handles either): the same line then shows in a message box titled "Quarnvale", and
// the program ends with 1 once the player has dismissed it.
TEST_P(WindowsProgram, AStartErrorReachesThePlayerWithOrWithoutAnErrorStream) {
  TempDir dir;
  // A folder where the installed launcher belongs: the hand-over to it fails.
  fs::create_directories(dir / "root" / "bin" / "quarnvale-launcher.exe");
  Xvfb screen;
  ChildOptions options;
  options.env = screen.env();
  options.env["QUARNVALE_LAUNCHER_DIR"] = GetParam().os_path(dir / "root");
  options.env["QUARNVALE_GATE_URL"] = "http://127.0.0.1:9";
  options.env["QV_TEST_DIR"] = dir.path().string();  // the mark that finds what Wine detached

  options.argv = GetParam().command(GetParam().launcher);
  const RunResult redirected = run_program(options);  // a box would hold it until the time-out
  EXPECT_EQ(redirected.exit_code, 1);
  EXPECT_TRUE(redirected.err.starts_with("Error: \"the updated launcher did not start: "))
      << redirected.err;
  EXPECT_EQ(redirected.err.find('\n'), redirected.err.size() - 1) << "one line";

  options.argv = {"wine", "start", "/wait", "/unix", GetParam().launcher.string()};
  ChildProcess started(options);
  const auto box = screen.find_window("Quarnvale", seconds(60));
  const fs::path evidence = fs::path(QV_BINARY_DIR) / "e2e-evidence" / GetParam().name;
  fs::create_directories(evidence);
  screen.screenshot(evidence / "start-error-box.png");
  EXPECT_TRUE(box) << "no message box titled Quarnvale";
  // The player clicks into the box, which makes it the active window (another test's window on
  // another display may be active in the same Wine session), and presses Enter. A key that
  // arrives before the box takes input is lost, so both happen again until the program has ended.
  std::optional<int> status;
  if (box) {
    eventually([&] {
      screen.click(*box, 8, 8);
      screen.run({"xdotool", "windowfocus", "--sync", *box, "key", "Return"});
      status = started.wait(std::chrono::seconds(1));
      return status.has_value();
    });
  }
  EXPECT_EQ(status, 1);
  stop_marked_processes("QV_TEST_DIR=" + dir.path().string());
}

}  // namespace
}  // namespace qv::test
