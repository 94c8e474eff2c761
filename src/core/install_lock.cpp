#include "core/install_lock.h"

#include "platform/file_system.h"

namespace qv {
namespace {

namespace fs = std::filesystem;

// The lock file stays in place: removing it while another run waits on it would let a third
// run lock a new file of the same name beside the waiting one.
fs::path lock_file(const fs::path& data_root) { return data_root / "lock"; }

}  // namespace

Result<platform::FileLock> lock_data_root(const fs::path& data_root) {
  if (auto made = platform::create_directories(data_root); !made) {
    return fail(pass_on(std::move(made.error())));
  }
  auto lock = platform::FileLock::acquire(lock_file(data_root));
  if (!lock) return fail(pass_on(std::move(lock.error())));
  return std::move(*lock);
}

std::optional<platform::FileLock> try_lock_data_root(const fs::path& data_root) {
  // The lock file is made when missing, but never its folder.
  auto lock = platform::FileLock::try_acquire(lock_file(data_root));
  if (!lock) return std::nullopt;
  return std::move(*lock);
}

}  // namespace qv
