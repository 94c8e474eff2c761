/*
 * Holds the parts of File that are the same on every system: the text overload of write_all, and
 * write_file.
 */
#include "platform/file.h"

namespace qv::platform {

Expected<void, IoError> File::write_all(std::string_view text) {
  return write_all(std::as_bytes(std::span(text.data(), text.size())));
}

Expected<void, IoError> write_file(const std::filesystem::path& path, std::string_view bytes,
                                   unsigned mode, bool enforce_mode) {
  auto file = File::create(path, mode, enforce_mode);
  if (!file) return std::unexpected(std::move(file.error()));
  if (auto written = file->write_all(bytes); !written) return written;
  // Close runs only after every byte is written, so a deferred write error found while closing
  // still reaches the caller.
  return file->close();
}

}  // namespace qv::platform
