#include "core/local_files.h"

#include "platform/file.h"
#include "platform/file_system.h"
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
  if (auto made = platform::create_directories(data_root); !made) return made;
  return platform::write_file(data_root / SESSION_FILE, token, SESSION_MODE,
                              /*enforce_mode=*/true);
}

void delete_session(const std::filesystem::path& data_root) {
  [[maybe_unused]] auto removed = platform::remove_file(data_root / SESSION_FILE);
}

std::optional<std::string> installed_version(const std::filesystem::path& data_root) {
  return read_text_file(data_root / "game" / "version");
}

}  // namespace qv
