#include <archive_entry.h>
#include <locale.h>

#include "platform/archive_entry_path.h"

namespace qv::platform {

std::optional<std::filesystem::path> entry_name(archive_entry* entry) {
  const char* name = archive_entry_pathname(entry);
  if (name == nullptr) return std::nullopt;
  return std::filesystem::path(name);
}

std::optional<std::filesystem::path> entry_hardlink(archive_entry* entry) {
  const char* link = archive_entry_hardlink(entry);
  if (link == nullptr) return std::nullopt;
  return std::filesystem::path(link);
}

void set_entry_name(archive_entry* entry, const std::filesystem::path& path) {
  archive_entry_copy_pathname(entry, path.c_str());
}

void set_entry_hardlink(archive_entry* entry, const std::filesystem::path& path) {
  archive_entry_copy_hardlink(entry, path.c_str());
}

bool unpacks_symbolic_links() { return true; }

// Only the character type is changed, and only for this thread: libarchive takes the names'
// encoding from it. Names stored in a legacy encoding (plain tar) stay the bytes they are.
Utf8Names::Utf8Names() {
  const locale_t utf8 = ::newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(nullptr));
  if (utf8 == static_cast<locale_t>(nullptr)) return;
  utf8_ = utf8;
  saved_ = ::uselocale(utf8);
}

Utf8Names::~Utf8Names() {
  if (utf8_ == nullptr) return;
  ::uselocale(static_cast<locale_t>(saved_));
  ::freelocale(static_cast<locale_t>(utf8_));
}

}  // namespace qv::platform
