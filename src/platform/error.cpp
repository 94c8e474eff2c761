#include "platform/error.h"

#include <cerrno>

#include "platform/os_string.h"

namespace qv::platform {

namespace {

std::string message_of(std::error_code code) {
  return code.category() == std::system_category() ? system_message(code.value()) : code.message();
}

std::string detail_of(std::error_code code, const std::string& message) {
  return "IoError { code: " + std::to_string(code.value()) + ", message: \"" + message + "\"";
}

}  // namespace

IoError io_error(std::error_code code, const std::filesystem::path& path) {
  const std::string message = message_of(code);
  // Not path.string(): on Windows that goes through the ANSI code page and throws on letters
  // outside it.
  const std::string shown = os_from_path(path);
  std::string text = message;
  if (!path.empty()) text += ": " + shown;
  std::string detail = detail_of(code, message);
  if (!path.empty()) detail += ", path: \"" + shown + "\"";
  detail += " }";
  return IoError{{std::move(text), std::move(detail)}};
}

IoError io_error(std::error_code code, const std::filesystem::path& from,
                 const std::filesystem::path& to) {
  const std::string message = message_of(code);
  const std::string shown_from = os_from_path(from);
  const std::string shown_to = os_from_path(to);
  return IoError{
      {message + ": " + shown_from + " -> " + shown_to,
       detail_of(code, message) + ", from: \"" + shown_from + "\", to: \"" + shown_to + "\" }"}};
}

// errno values are the C library's, which on Windows are not the system's own error codes.
IoError errno_error(int err, const std::filesystem::path& path) {
  return io_error(std::error_code(err, std::generic_category()), path);
}

}  // namespace qv::platform
