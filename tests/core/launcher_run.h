#pragma once
// The real launcher executable run as a child by the start-up tests.
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "support/child_process.h"
#include "support/stand_in.h"

namespace qv::test {

struct LauncherOutcome {
  int exit_code = -1;
  std::string err;
  std::optional<StandInRecord> handed_over;  // the installed launcher's, if it was started
};

// Runs the real executable with `args` and `env` in `cwd` (inherited when empty) and no display,
// so that opening a window would fail loudly. When `installed_dir` is given, waits (bounded) for
// the stand-in installed there to write its record before everything started is stopped.
LauncherOutcome run_launcher(std::vector<std::string> args, EnvChanges env,
                             const std::filesystem::path& cwd = {},
                             const std::filesystem::path& installed_dir = {});

// Installs a stand-in as the launcher under `launcher_dir` (relative to a fresh working
// directory), runs the launcher there with `env` and expects the hand-over to reach the
// stand-in by its absolute path: the data root was made absolute.
void expect_started_under_an_absolute_root(const EnvChanges& env,
                                           const std::filesystem::path& launcher_dir);

}  // namespace qv::test
