/*
 * Converts between the UTF-8-style OS string and the path's native UTF-16 form through the wide.h
 * helpers.
 */
#include "platform/os_string.h"
#include "platform/wide.h"

namespace qv::platform {

std::filesystem::path path_from_os(std::string_view os) {
  return std::filesystem::path(wide_from_utf8(os));
}

std::string os_from_path(const std::filesystem::path& path) {
  return utf8_from_wide(path.native());
}

}  // namespace qv::platform
