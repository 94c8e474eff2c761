/*
 * Serves the platform file-system calls on POSIX with stat, readdir, unlink, rename and
 * std::filesystem, turning each failure into an IoError that names the path.
 */
#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <memory>
#include <string_view>
#include <system_error>

#include "platform/file_system.h"

namespace qv::platform {
namespace {

namespace fs = std::filesystem;

// Closes the stream on every return of list_directory.
struct CloseDir {
  void operator()(DIR* dir) const { ::closedir(dir); }
};

}  // namespace

EntryKind entry_kind(const fs::path& path, bool follow_links) {
  struct stat info {};
  // stat follows links, so a dangling one fails and is None; lstat sees the link itself, which
  // S_ISLNK catches.
  const int status = follow_links ? ::stat(path.c_str(), &info) : ::lstat(path.c_str(), &info);
  if (status != 0) return EntryKind::None;
  if (S_ISREG(info.st_mode)) return EntryKind::File;
  if (S_ISDIR(info.st_mode)) return EntryKind::Directory;
  if (S_ISLNK(info.st_mode)) return EntryKind::Link;
  return EntryKind::Other;
}

Expected<std::vector<fs::path>, IoError> list_directory(const fs::path& path) {
  const std::unique_ptr<DIR, CloseDir> dir(::opendir(path.c_str()));
  if (!dir) return std::unexpected(errno_error(errno, path));
  std::vector<fs::path> paths;
  for (;;) {
    // readdir returns null both at the end and on failure; clearing errno first is how the check
    // after the loop tells them apart.
    errno = 0;
    const dirent* entry = ::readdir(dir.get());
    if (entry == nullptr) break;
    const std::string_view name = entry->d_name;
    if (name != "." && name != "..") paths.push_back(path / name);
  }
  if (errno != 0) return std::unexpected(errno_error(errno, path));
  return paths;
}

Expected<fs::path, IoError> full_path(const fs::path& path) {
  std::error_code code;
  fs::path resolved = fs::canonical(path, code);
  if (code) return std::unexpected(io_error(code, path));
  return resolved;
}

Expected<void, IoError> create_directories(const fs::path& path) {
  // An empty path succeeds here, before the library call.
  if (path.empty()) return {};
  std::error_code code;
  fs::create_directories(path, code);
  if (code) return std::unexpected(io_error(code, path));
  return {};
}

Expected<void, IoError> remove_tree(const fs::path& path) {
  std::error_code code;
  fs::remove_all(path, code);
  if (code) return std::unexpected(io_error(code, path));
  return {};
}

Expected<void, IoError> remove_file(const fs::path& path) {
  // A folder or a missing path fails here.
  if (::unlink(path.c_str()) != 0) return std::unexpected(errno_error(errno, path));
  return {};
}

Expected<void, IoError> rename(const fs::path& from, const fs::path& to) {
  // Replaces an existing file at `to` in one step.
  if (::rename(from.c_str(), to.c_str()) != 0) {
    return std::unexpected(io_error(std::error_code(errno, std::generic_category()), from, to));
  }
  return {};
}

}  // namespace qv::platform
