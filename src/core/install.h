#pragma once
// Turning verified archives into the installed game or the installed launcher, and starting the
// game. Blocking file work on the calling thread.
#include <filesystem>
#include <string>

#include "core/shared_data.h"
#include "gate/error.h"
#include "platform/process.h"

namespace qv {

// Unpacks the whole archive into `target` (created when missing), choosing the reader by the last
// extension of the archive's name alone: "gz" is tar over gzip, "zip" is zip.
[[nodiscard]] Result<void> unpack_archive(const std::filesystem::path& archive,
                                          const std::filesystem::path& target);
// Installs a game archive as data_root / "game" with its "version" file, by two renames. An
// install cut off between them left the previous game only in "old"; it is put back first, and
// when that fails the install fails without removing anything. The caller holds the data root's
// lock.
[[nodiscard]] Result<void> install_archive(const std::filesystem::path& data_root,
                                           const std::filesystem::path& archive,
                                           const std::string& version);
// Renames data_root / "old" back to "game" when only "old" holds a game; nothing otherwise. The
// caller holds the data root's lock.
[[nodiscard]] Result<void> restore_previous_game(const std::filesystem::path& data_root);
// The same at start, so that the previous game can be played offline; skipped, as are its errors,
// while another launcher holds the data root's lock (it may be between its two renames).
void restore_previous_game_at_start(const std::filesystem::path& data_root);
// Replaces identity.installed_exe with the launcher in the archive, keeping a backup beside it.
[[nodiscard]] Result<void> install_launcher_update(const LauncherIdentity& identity,
                                                   const std::filesystem::path& archive);
// Starts data_root / "game" / "quarnvale.exe" in "game" with QUARNVALE_DATA_DIR set.
[[nodiscard]] Result<platform::Process> start_game(const std::filesystem::path& data_root);

}  // namespace qv
