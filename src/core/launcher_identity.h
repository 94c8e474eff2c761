#pragma once
// Which launcher executable runs and which one is installed, and the hand-over between them.
// Main thread only.
#include <filesystem>

#include "core/shared_data.h"
#include "gate/error.h"

namespace qv {

// The identity for launcher directory `bin`: the running executable (or the system error of
// locating it), bin / "quarnvale-launcher.exe" and the launcher's version. Removes a stale
// backup bin / ".quarnvale-launcher.old.exe", ignoring every error.
[[nodiscard]] Result<LauncherIdentity> launcher_identity(const std::filesystem::path& bin);

// Whether the running executable must hand over to the installed one: something exists under
// installed_exe and it is not the running file. Paths that cannot be canonicalised count as
// different unless they are the same path once made absolute and lexically normal. Reads
// file metadata only.
[[nodiscard]] bool must_hand_over(const LauncherIdentity& identity);

// Returns nothing when this executable may go on; otherwise starts the installed launcher and
// ends the process with 0, returning only the error of starting it.
[[nodiscard]] Result<void> relaunch_if_not_installed(const LauncherIdentity& identity);

// Starts identity.installed_exe with this process's arguments after the first, unchanged, and
// ends the process with 0. Returns only with the error of starting it.
[[nodiscard]] ErrorPtr restart_installed_launcher(const LauncherIdentity& identity);

}  // namespace qv
