#pragma once
// The file-system operations of installs and clean-ups: kinds of entries, listings, folders made
// and trees removed, renames. Windows' strictness is met here, so callers read the same on both
// systems: paths of any length, files that a scanner holds for a moment (renames and removals
// wait up to about two seconds for a sharing violation or an access denied to pass), and
// read-only attributes on what is removed or replaced. Errors carry the system's own reason.
// All of these do blocking I/O on the calling thread; any thread may call them.
#include <filesystem>
#include <vector>

#include "platform/error.h"

namespace qv::platform {

enum class EntryKind { None, File, Directory, Link, Other };

// What is at `path`: None when nothing is there or the query fails. Links are followed (a link
// to nothing is None) unless `follow_links` is false, which makes a link itself a Link.
[[nodiscard]] EntryKind entry_kind(const std::filesystem::path& path, bool follow_links = true);

// The entries of the folder `path` but "." and "..", each as `path` joined with its name, in no
// particular order. An error met while listing is the listing's error.
[[nodiscard]] Expected<std::vector<std::filesystem::path>, IoError> list_directory(
    const std::filesystem::path& path);

// The full path of the existing entry `path`, for writers that place many entries below it. On
// Linux it is absolute with every link on the way resolved. On Windows it is made full by the
// system's own rules, links left as they are, in the extended-length form ("\\?\C:\..."), which
// takes entries of any depth below it and no "/" as a separator.
[[nodiscard]] Expected<std::filesystem::path, IoError> full_path(const std::filesystem::path& path);

// Creates the folder `path` with every missing parent; a folder already there is success, and so
// is an empty path, which names the working directory.
[[nodiscard]] Expected<void, IoError> create_directories(const std::filesystem::path& path);

// Removes `path` with everything in it: a file, or a folder and its contents. A link is removed
// itself, never what it leads to. Nothing at `path` is success.
[[nodiscard]] Expected<void, IoError> remove_tree(const std::filesystem::path& path);

// Removes the file (or link) `path`; nothing there is an error.
[[nodiscard]] Expected<void, IoError> remove_file(const std::filesystem::path& path);

// Renames `from` to `to`, replacing a file at `to`. The error names both paths.
[[nodiscard]] Expected<void, IoError> rename(const std::filesystem::path& from,
                                             const std::filesystem::path& to);

}  // namespace qv::platform
