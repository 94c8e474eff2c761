#include "core/install.h"

#include "core/install_lock.h"
#include "platform/archive.h"
#include "platform/file.h"
#include "platform/file_system.h"
#include "platform/os_string.h"
#include "platform/utf8.h"

namespace qv {
namespace {

namespace fs = std::filesystem;

// Any failure of the query counts as absent, so a leftover that cannot be looked at is left be.
bool is_present(const fs::path& path) {
  return platform::entry_kind(path) != platform::EntryKind::None;
}

Result<void> passed_on(platform::Expected<void, platform::IoError> done) {
  if (!done) return fail(pass_on(std::move(done.error())));
  return {};
}

Result<void> remove_tree(const fs::path& path) { return passed_on(platform::remove_tree(path)); }

Result<void> remove_tree_if_present(const fs::path& path) {
  if (!is_present(path)) return {};
  return remove_tree(path);
}

// A file that is not there is an error: the caller expects to remove it.
Result<void> remove_file(const fs::path& path) { return passed_on(platform::remove_file(path)); }

Result<void> move_entry(const fs::path& from, const fs::path& to) {
  return passed_on(platform::rename(from, to));
}

// The text behind the last "." of the name; none for a name without one or whose only "." leads.
std::optional<std::string> last_extension(const fs::path& archive) {
  const std::string name = platform::os_from_path(archive.filename());
  const auto dot = name.rfind('.');
  if (dot == std::string::npos || dot == 0) return std::nullopt;
  return name.substr(dot + 1);
}

std::optional<platform::ArchiveFormat> format_of(const fs::path& archive) {
  const auto extension = last_extension(archive);
  if (!extension || !platform::is_utf8(*extension)) return std::nullopt;
  if (*extension == "gz") return platform::ArchiveFormat::TarGzip;
  if (*extension == "zip") return platform::ArchiveFormat::Zip;
  return std::nullopt;
}

// The one entry of `staging`, or none when it holds no entry or several.
Result<std::optional<fs::path>> single_entry(const fs::path& staging) {
  auto entries = platform::list_directory(staging);
  if (!entries) return fail(pass_on(std::move(entries.error())));
  if (entries->size() != 1) return std::optional<fs::path>();
  return std::optional<fs::path>(std::move(entries->front()));
}

// A link as the top entry would have the "version" write and the swap act on whatever it names,
// outside the unpacked tree; it is no top directory.
Result<fs::path> top_directory(const fs::path& staging) {
  auto entry = single_entry(staging);
  if (!entry) return fail(std::move(entry.error()));
  if (!*entry ||
      platform::entry_kind(**entry, /*follow_links=*/false) == platform::EntryKind::Link) {
    return fail(message_error("the archive has no single top directory"));
  }
  return **entry;
}

// When the new game cannot take its place, the previous one goes back, so that a failed swap
// leaves the player with the game they had rather than none.
Result<void> swap_in(const fs::path& top, const fs::path& game, const fs::path& old) {
  const bool had_game = is_present(game);
  if (had_game) {
    if (auto moved = move_entry(game, old); !moved) return moved;
  }
  auto placed = move_entry(top, game);
  if (!placed && had_game) {
    // The error that matters is the one above.
    [[maybe_unused]] auto restored = platform::rename(old, game);
  }
  return placed;
}

// An install cut off between its two renames: the previous game is in "old" and nowhere else.
bool only_old_holds_the_game(const fs::path& data_root) {
  return !is_present(data_root / "game") && is_present(data_root / "old");
}

}  // namespace

Result<void> unpack_archive(const fs::path& archive, const fs::path& target) {
  auto file = platform::ArchiveFile::open(archive);
  if (!file) return fail(pass_on(std::move(file.error())));
  const auto format = format_of(archive);
  if (!format) {
    return fail(message_error(platform::lossy_utf8(platform::os_from_path(archive)) +
                              " is neither a .zip nor a .tar.gz"));
  }
  auto unpacked = file->unpack(*format, target);
  if (!unpacked) return fail(pass_on(std::move(unpacked.error())));
  return {};
}

Result<void> restore_previous_game(const fs::path& data_root) {
  if (!only_old_holds_the_game(data_root)) return {};
  return move_entry(data_root / "old", data_root / "game");
}

void restore_previous_game_at_start(const fs::path& data_root) {
  // Looked at first so that a start with nothing to restore takes no lock.
  if (!only_old_holds_the_game(data_root)) return;
  const auto lock = try_lock_data_root(data_root);
  if (!lock) return;
  // The next install meets the same state under the lock and reports what is wrong.
  [[maybe_unused]] auto restored = restore_previous_game(data_root);
}

Result<void> install_archive(const fs::path& data_root, const fs::path& archive,
                             const std::string& version) {
  const fs::path staging = data_root / "staging";
  const fs::path old = data_root / "old";
  const fs::path game = data_root / "game";
  // An "old" without a "game" is the only copy of the game: it goes back before "old" is cleared.
  if (auto restored = restore_previous_game(data_root); !restored) return restored;
  if (auto cleared = remove_tree_if_present(staging); !cleared) return cleared;
  if (auto cleared = remove_tree_if_present(old); !cleared) return cleared;
  if (auto unpacked = unpack_archive(archive, staging); !unpacked) return unpacked;
  auto top = top_directory(staging);
  if (!top) return fail(std::move(top.error()));
  if (auto written = platform::write_file(*top / "version", version); !written) {
    return fail(pass_on(std::move(written.error())));
  }
  if (auto swapped = swap_in(*top, game, old); !swapped) return swapped;
  // The new game is in place; a failed clean-up is still reported, as it leaves files behind.
  if (auto removed = remove_tree(staging); !removed) return removed;
  if (auto removed = remove_file(archive); !removed) return removed;
  return remove_tree_if_present(old);
}

Result<void> install_launcher_update(const LauncherIdentity& identity, const fs::path& archive) {
  const std::string stem(LAUNCHER_STEM);
  const std::string suffix(EXE_SUFFIX);
  const fs::path& installed = identity.installed_exe;
  const fs::path unpacked = fs::path(installed).replace_filename("." + stem + ".new");
  const fs::path backup = fs::path(installed).replace_filename("." + stem + ".old" + suffix);
  const fs::path fresh = unpacked / (stem + suffix);
  if (auto cleared = remove_tree_if_present(unpacked); !cleared) return cleared;
  if (auto done = unpack_archive(archive, unpacked); !done) return done;
  if (platform::entry_kind(fresh) != platform::EntryKind::File) {
    return fail(message_error("the archive holds no " + stem));
  }
  if (is_present(installed)) {
    if (auto moved = move_entry(installed, backup); !moved) return moved;
  }
  if (auto replaced = move_entry(fresh, installed); !replaced) {
    // Tried even when nothing was backed up; the error that matters is the one above.
    [[maybe_unused]] auto restored = platform::rename(backup, installed);
    return replaced;
  }
  if (auto removed = remove_tree(unpacked); !removed) return removed;
  return remove_file(archive);
}

Result<platform::Process> start_game(const fs::path& data_root) {
  const fs::path game = data_root / "game";
  auto process = platform::spawn({
      .program = game / ("quarnvale" + std::string(EXE_SUFFIX)),
      .working_directory = game,
      .environment = {{"QUARNVALE_DATA_DIR", platform::os_from_path(data_root / "data")}},
  });
  if (!process) return fail(pass_on(std::move(process.error())));
  return std::move(*process);
}

}  // namespace qv
