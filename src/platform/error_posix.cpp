/*
 * On POSIX the last system error is errno, and its text comes from the standard library's system
 * category.
 */
#include <cerrno>

#include "platform/error.h"

namespace qv::platform {

IoError last_os_error(const std::filesystem::path& path) { return errno_error(errno, path); }

std::string system_message(int code) { return std::system_category().message(code); }

}  // namespace qv::platform
