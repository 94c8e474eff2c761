#pragma once
// What the install tests share: results as text, folder listings, a data root with a launcher
// archive.
#include <algorithm>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "core/install.h"
#include "platform/file_system.h"
#include "support/pack.h"
#include "support/temp_dir.h"

namespace qv::test {

// "<success>", or the error as the player would see it.
inline std::string display(const Result<void>& result) {
  return result ? "<success>" : result.error()->display();
}

// The names in `dir`, sorted; none when it cannot be listed. (The platform's listing: the C++
// library's lists another folder when `dir` is deeper than 260 characters on Windows.)
inline std::vector<std::string> names_in(const std::filesystem::path& dir) {
  std::vector<std::string> names;
  for (const auto& entry :
       platform::list_directory(dir).value_or(std::vector<std::filesystem::path>{}))
    names.push_back(entry.filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

// Marks `path` read-only: on Windows the attribute that blocks deleting and replacing it.
inline void make_read_only(const std::filesystem::path& path) {
  using std::filesystem::perms;
  std::filesystem::permissions(path, perms::owner_write | perms::group_write | perms::others_write,
                               std::filesystem::perm_options::remove);
}

// A data root with a launcher archive "launcher.zip" holding `entries` of "src".
struct LauncherRoot {
  TempDir dir;
  LauncherIdentity identity;
  std::filesystem::path archive;
  std::filesystem::path backup;
  explicit LauncherRoot(const std::vector<std::string>& entries) {
    identity.installed_exe = dir / "bin" / "quarnvale-launcher.exe";
    backup = dir / "bin" / ".quarnvale-launcher.old.exe";
    archive = dir / "launcher.zip";
    write_text(dir / "src" / "quarnvale-launcher.exe", "new launcher");
    write_text(dir / "src" / "readme.txt", "");
    write_text(dir / "src" / "sub" / "quarnvale-launcher.exe", "nested");
    pack(dir / "src", archive, entries);
  }
  std::filesystem::path operator/(const std::filesystem::path& name) const { return dir / name; }
};

}  // namespace qv::test
