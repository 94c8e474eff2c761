#pragma once
// What the window and every worker share, read-only, for the whole run.
#include <filesystem>
#include <memory>
#include <string>

#include "gate/gate_client.h"

namespace qv {

// The launcher's own version text, compared byte for byte with the published launcher release.
inline constexpr std::string_view LAUNCHER_VERSION = "v0.1.1";
// Every name in the launcher directory is built from these two.
inline constexpr std::string_view LAUNCHER_STEM = "quarnvale-launcher";
inline constexpr std::string_view EXE_SUFFIX = ".exe";

struct LauncherIdentity {
  std::filesystem::path current_exe;    // the running executable, as the system reports it
  std::filesystem::path installed_exe;  // data root / "bin" / "quarnvale-launcher.exe"
  std::string version;                  // LAUNCHER_VERSION
};

struct SharedData {
  GateClient gate;
  std::filesystem::path data_root;
  LauncherIdentity identity;
};

using SharedDataRef = std::shared_ptr<const SharedData>;

}  // namespace qv
