/*
 * POSIX paths are raw bytes already, so both directions copy them unchanged.
 */
#include "platform/os_string.h"

namespace qv::platform {

std::filesystem::path path_from_os(std::string_view os) { return std::filesystem::path(os); }

std::string os_from_path(const std::filesystem::path& path) { return path.native(); }

}  // namespace qv::platform
