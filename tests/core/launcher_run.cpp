#include "launcher_run.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "support/temp_dir.h"

namespace qv::test {

namespace fs = std::filesystem;

LauncherOutcome run_launcher(std::vector<std::string> args, EnvChanges env, const fs::path& cwd,
                             const fs::path& installed_dir) {
  TempDir out;
  ChildOptions options;
  options.argv = std::move(args);
  // The launcher executable becomes argv[0], ahead of the caller's arguments.
  options.argv.insert(options.argv.begin(), QV_LAUNCHER_EXE);
  options.env = std::move(env);
  // emplace keeps any entry the caller already gave for these names.
  options.env.emplace("DISPLAY", std::nullopt);
  options.env.emplace("WAYLAND_DISPLAY", std::nullopt);
  options.cwd = cwd;
  options.stderr_file = out / "stderr";
  LauncherOutcome outcome;
  {
    // The installed launcher it may start is in its group, so the group is kept until that one
    // has written its record, and stopped afterwards.
    ChildProcess child(options);
    // -1 stands for no exit code within 30 seconds.
    outcome.exit_code = child.wait(std::chrono::seconds(30)).value_or(-1);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    // An empty `installed_dir` skips the polling entirely; otherwise it checks every 10 ms for up
    // to 20 seconds.
    while (!installed_dir.empty() && !stand_in_record(installed_dir) &&
           std::chrono::steady_clock::now() < deadline) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
  }
  // Read only after the child scope has closed.
  outcome.err = read_text(out / "stderr");
  if (!installed_dir.empty()) outcome.handed_over = stand_in_record(installed_dir);
  return outcome;
}

void expect_started_under_an_absolute_root(const EnvChanges& env, const fs::path& launcher_dir) {
  TempDir dir;
  const fs::path bin = dir / launcher_dir / "bin";
  SCOPED_TRACE(bin.string());
  install_stand_in(bin / "quarnvale-launcher.exe");
  const LauncherOutcome result = run_launcher({}, env, dir.path(), bin);
  EXPECT_EQ(result.exit_code, 0);
  ASSERT_TRUE(result.handed_over);
  // Both sides are normalised, and the root is made canonical, so "." or ".." parts in
  // `launcher_dir` and links in the temp path still compare equal.
  EXPECT_EQ(fs::path(result.handed_over->program).lexically_normal(),
            (fs::canonical(dir.path()) / launcher_dir / "bin" / "quarnvale-launcher.exe")
                .lexically_normal());
}

}  // namespace qv::test
