#include "platform/error.h"

#include <cerrno>

#include "platform/os_string.h"

namespace qv::platform {

IoError io_error(std::error_code code, const std::filesystem::path& path) {
  const std::string message =
      code.category() == std::system_category() ? system_message(code.value()) : code.message();
  // Not path.string(): on Windows that goes through the ANSI code page and throws on letters
  // outside it.
  const std::string shown = os_from_path(path);
  std::string text = message;
  if (!path.empty()) text += ": " + shown;
  std::string detail =
      "IoError { code: " + std::to_string(code.value()) + ", message: \"" + message + "\"";
  if (!path.empty()) detail += ", path: \"" + shown + "\"";
  detail += " }";
  return IoError{{std::move(text), std::move(detail)}};
}

// errno values are the C library's, which on Windows are not the system's own error codes.
IoError errno_error(int err, const std::filesystem::path& path) {
  return io_error(std::error_code(err, std::generic_category()), path);
}

}  // namespace qv::platform
