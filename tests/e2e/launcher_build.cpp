/*
 * Describes each launcher build an end-to-end test can drive. `command` puts "wine" in front of
 * the argv only for the Windows build, `os_path` turns absolute host paths into Wine's Z: form,
 * and `launcher_builds` always lists the native build and adds the Windows one only when
 * QV_WINDOWS_LAUNCHER is defined.
 */
#include "launcher_build.h"

#include <algorithm>

namespace qv::test {

namespace fs = std::filesystem;

std::vector<std::string> LauncherBuild::command(const fs::path& exe,
                                                const std::vector<std::string>& args) const {
  std::vector<std::string> argv;
  if (under_wine) argv.push_back("wine");
  argv.push_back(exe.string());
  argv.insert(argv.end(), args.begin(), args.end());
  return argv;
}

std::string LauncherBuild::os_path(const fs::path& path) const {
  if (!under_wine) return path.string();
  // Prefixing first assumes the path starts with '/', so the drive letter is followed by the root
  // separator.
  std::string text = "Z:" + path.string();
  std::replace(text.begin(), text.end(), '/', '\\');
  return text;
}

std::vector<std::string> LauncherBuild::gate_args(std::vector<std::string> args) const {
  if (!demo_game.empty()) {
    args.push_back("--game");
    args.push_back(demo_game.string());
  }
  return args;
}

fs::path LauncherBuild::game_file() const {
  // An empty demo_game falls back to the demo game in the source tree, so seeding an installed
  // game always has a file to copy.
  return demo_game.empty() ? fs::path(QV_SOURCE_DIR) / "tools/devgate/demo-game/quarnvale.exe"
                           : demo_game;
}

void PrintTo(const LauncherBuild& build, std::ostream* out) { *out << build.name; }

std::vector<LauncherBuild> launcher_builds() {
  // The empty demo_game means gate_args adds no --game for this build.
  std::vector<LauncherBuild> builds = {{"Linux", QV_LAUNCHER_EXE, {}, false}};
#ifdef QV_WINDOWS_LAUNCHER
  // The Windows build puts its demo game in "demo-game" beside the launcher.
  const fs::path windows = QV_WINDOWS_LAUNCHER;
  builds.push_back(
      {"Windows", windows, windows.parent_path() / "demo-game" / "quarnvale.exe", true});
#endif
  return builds;
}

}  // namespace qv::test
