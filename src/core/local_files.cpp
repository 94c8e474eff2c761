#include "core/local_files.h"

#include <system_error>

#include "platform/file.h"
#include "platform/utf8.h"

namespace qv {
namespace {

constexpr const char* SESSION_FILE = "session";
// The token is a secret: nobody but the player's own account may read it.
constexpr unsigned SESSION_MODE = 0600;

// Reading these small files treats every failure as a missing file.
std::optional<std::string> read_text_file(const std::filesystem::path& path) {
  auto bytes = platform::read_file(path);
  if (!bytes || !platform::is_utf8(*bytes)) return std::nullopt;
  return std::move(*bytes);
}

}  // namespace

std::optional<std::string> read_session(const std::filesystem::path& data_root) {
  return read_text_file(data_root / SESSION_FILE);
}

platform::Expected<void, platform::IoError> write_session(const std::filesystem::path& data_root,
                                                          const std::string& token) {
  std::error_code code;
  // An empty data root is the working directory, which exists.
  if (!data_root.empty()) std::filesystem::create_directories(data_root, code);
  if (code) return std::unexpected(platform::io_error(code, data_root));
  return platform::write_file(data_root / SESSION_FILE, token, SESSION_MODE,
                              /*enforce_mode=*/true);
}

void delete_session(const std::filesystem::path& data_root) {
  std::error_code ignored;
  std::filesystem::remove(data_root / SESSION_FILE, ignored);
}

std::optional<std::string> installed_version(const std::filesystem::path& data_root) {
  return read_text_file(data_root / "game" / "version");
}

}  // namespace qv
