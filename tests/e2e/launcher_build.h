#pragma once
// Which build of the launcher an end-to-end test drives: the native one, or the cross-built
// Windows one run by Wine. The roads are the same for both; what differs is how the program is
// started, how it writes paths, and which demo game the devgate publishes.
#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

namespace qv::test {

struct LauncherBuild {
  std::string name;                 // "Linux" or "Windows": the last part of the test's name
  std::filesystem::path launcher;   // the launcher executable of this build
  std::filesystem::path demo_game;  // the game the devgate publishes; empty: its built-in script
  bool under_wine = false;

  // The argv that runs `exe` with `args`: the program itself, or the program through Wine.
  std::vector<std::string> command(const std::filesystem::path& exe,
                                   const std::vector<std::string>& args = {}) const;
  // `path` (absolute) as this build's programs write it: unchanged, or in Wine's form on drive
  // Z:, which maps the host's root ("/tmp/x" is "Z:\tmp\x").
  std::string os_path(const std::filesystem::path& path) const;
  // The devgate's arguments for this build: `args` and the demo game to publish.
  std::vector<std::string> gate_args(std::vector<std::string> args = {}) const;
  // The demo game's executable file for this build, to seed an installed game with.
  std::filesystem::path game_file() const;
};

// Names the build in test output.
void PrintTo(const LauncherBuild& build, std::ostream* out);

// The builds this test program drives: the native one, and the Windows one when the build was
// configured with the cross-built launcher (QV_WINDOWS_LAUNCHER).
std::vector<LauncherBuild> launcher_builds();

}  // namespace qv::test
