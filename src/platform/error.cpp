#include "platform/error.h"

#include <cerrno>

namespace qv::platform {

IoError io_error(std::error_code code, const std::filesystem::path& path) {
  std::string text = code.message();
  if (!path.empty()) text += ": " + path.string();
  std::string detail =
      "IoError { code: " + std::to_string(code.value()) + ", message: \"" + code.message() + "\"";
  if (!path.empty()) detail += ", path: \"" + path.string() + "\"";
  detail += " }";
  return IoError{{std::move(text), std::move(detail)}};
}

IoError errno_error(int err, const std::filesystem::path& path) {
  return io_error(std::error_code(err, std::system_category()), path);
}

}  // namespace qv::platform
