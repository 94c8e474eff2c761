#include <windows.h>

#include "platform/reparse_point.h"

namespace qv::platform {

EntryKind own_kind(std::uint32_t attributes, std::uint32_t reparse_tag) {
  // The tag means nothing without the attribute (a listing leaves it undefined then).
  if ((attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0 && IsReparseTagNameSurrogate(reparse_tag)) {
    return EntryKind::Link;
  }
  if ((attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) return EntryKind::Directory;
  if ((attributes & FILE_ATTRIBUTE_DEVICE) != 0) return EntryKind::Other;
  return EntryKind::File;
}

}  // namespace qv::platform
