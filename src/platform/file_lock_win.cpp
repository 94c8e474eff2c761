#include <windows.h>

#include "platform/extended_path.h"
#include "platform/file_lock.h"

namespace qv::platform {
namespace {

// The handle of `path` with the lock held, or INVALID_HANDLE_VALUE when `wait` is off and another
// holds it. A lock taken through one handle also keeps out other handles of this process.
Expected<HANDLE, IoError> open_locked(const std::filesystem::path& path, bool wait) {
  // Not inherited (no security attributes): a started game must not keep the lock.
  const HANDLE handle = CreateFileW(extended_path(path).c_str(), GENERIC_READ | GENERIC_WRITE,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                    OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return std::unexpected(last_os_error(path));
  OVERLAPPED whole_file{};
  const DWORD flags = LOCKFILE_EXCLUSIVE_LOCK | (wait ? 0 : LOCKFILE_FAIL_IMMEDIATELY);
  if (LockFileEx(handle, flags, 0, MAXDWORD, MAXDWORD, &whole_file)) return handle;
  const DWORD code = GetLastError();
  CloseHandle(handle);
  if (!wait && code == ERROR_LOCK_VIOLATION) return INVALID_HANDLE_VALUE;
  return std::unexpected(io_error(system_error_code(code), path));
}

}  // namespace

struct FileLock::Impl {
  HANDLE handle = INVALID_HANDLE_VALUE;
  ~Impl() { CloseHandle(handle); }  // closing the handle lets go of the lock
};

Expected<FileLock, IoError> FileLock::acquire(const std::filesystem::path& path) {
  auto handle = open_locked(path, true);
  if (!handle) return std::unexpected(std::move(handle.error()));
  return FileLock(std::make_unique<Impl>(*handle));
}

Expected<std::optional<FileLock>, IoError> FileLock::try_acquire(
    const std::filesystem::path& path) {
  auto handle = open_locked(path, false);
  if (!handle) return std::unexpected(std::move(handle.error()));
  if (*handle == INVALID_HANDLE_VALUE) return std::nullopt;
  return FileLock(std::make_unique<Impl>(*handle));
}

FileLock::FileLock(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
FileLock::FileLock(FileLock&& other) noexcept = default;
FileLock& FileLock::operator=(FileLock&& other) noexcept = default;
FileLock::~FileLock() = default;

}  // namespace qv::platform
