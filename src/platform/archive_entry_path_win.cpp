/*
 * Windows versions of the entry helpers: names go through libarchive's wide-string accessors
 * straight into std::filesystem::path, and no symbolic link is ever unpacked.
 */
#include <archive_entry.h>

#include "platform/archive_entry_path.h"

namespace qv::platform {

std::optional<std::filesystem::path> entry_name(archive_entry* entry) {
  const auto* name = archive_entry_pathname_w(entry);
  if (name == nullptr) return std::nullopt;
  return std::filesystem::path(name);
}

std::optional<std::filesystem::path> entry_hardlink(archive_entry* entry) {
  const auto* link = archive_entry_hardlink_w(entry);
  if (link == nullptr) return std::nullopt;
  return std::filesystem::path(link);
}

void set_entry_name(archive_entry* entry, const std::filesystem::path& path) {
  archive_entry_copy_pathname_w(entry, path.c_str());
}

void set_entry_hardlink(archive_entry* entry, const std::filesystem::path& path) {
  archive_entry_copy_hardlink_w(entry, path.c_str());
}

// place_under reads this and then refuses every symbolic link entry.
bool unpacks_symbolic_links() { return false; }

// Wide names need no locale switch, so these do nothing.
Utf8Names::Utf8Names() = default;
Utf8Names::~Utf8Names() = default;

}  // namespace qv::platform
