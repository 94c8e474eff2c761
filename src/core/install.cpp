#include "core/install.h"

#include <system_error>

#include "platform/archive.h"
#include "platform/file.h"
#include "platform/os_string.h"
#include "platform/utf8.h"

namespace qv {
namespace {

namespace fs = std::filesystem;

ErrorPtr fs_error(std::error_code code, const fs::path& path) {
  return pass_on(platform::io_error(code, path));
}

// Any failure of the query counts as absent, so a leftover that cannot be looked at is left be.
bool is_present(const fs::path& path) {
  std::error_code ignored;
  return fs::exists(path, ignored);
}

Result<void> remove_tree(const fs::path& path) {
  std::error_code code;
  fs::remove_all(path, code);
  if (code) return fail(fs_error(code, path));
  return {};
}

Result<void> remove_tree_if_present(const fs::path& path) {
  if (!is_present(path)) return {};
  return remove_tree(path);
}

// Unlike fs::remove, a file that is not there is an error: the caller expects to remove it.
Result<void> remove_file(const fs::path& path) {
  std::error_code code;
  if (!fs::remove(path, code) && !code) {
    code = std::make_error_code(std::errc::no_such_file_or_directory);
  }
  if (code) return fail(fs_error(code, path));
  return {};
}

Result<void> move_entry(const fs::path& from, const fs::path& to) {
  std::error_code code;
  fs::rename(from, to, code);
  if (code) return fail(fs_error(code, from));
  return {};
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
  std::error_code code;
  fs::directory_iterator it(staging, code);
  std::optional<fs::path> found;
  for (; !code && it != fs::directory_iterator(); it.increment(code)) {
    if (found) return std::optional<fs::path>();
    found = it->path();
  }
  if (code) return fail(fs_error(code, staging));
  return found;
}

// A link as the top entry would have the "version" write and the swap act on whatever it names,
// outside the unpacked tree; it is no top directory.
Result<fs::path> top_directory(const fs::path& staging) {
  auto entry = single_entry(staging);
  if (!entry) return fail(std::move(entry.error()));
  std::error_code code;
  if (!*entry || fs::is_symlink(fs::symlink_status(**entry, code))) {
    return fail(message_error("the archive has no single top directory"));
  }
  return **entry;
}

Result<void> swap_in(const fs::path& top, const fs::path& game, const fs::path& old) {
  if (is_present(game)) {
    if (auto moved = move_entry(game, old); !moved) return moved;
  }
  return move_entry(top, game);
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

Result<void> install_archive(const fs::path& data_root, const fs::path& archive,
                             const std::string& version) {
  const fs::path staging = data_root / "staging";
  const fs::path old = data_root / "old";
  const fs::path game = data_root / "game";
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
  std::error_code ignored;
  if (!fs::is_regular_file(fresh, ignored)) {
    return fail(message_error("the archive holds no " + stem));
  }
  if (is_present(installed)) {
    if (auto moved = move_entry(installed, backup); !moved) return moved;
  }
  if (auto replaced = move_entry(fresh, installed); !replaced) {
    // Tried even when nothing was backed up; the error that matters is the one above.
    fs::rename(backup, installed, ignored);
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
