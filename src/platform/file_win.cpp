/*
 * Writes and reads whole files through Win32 handles on extended-length paths. File::create opens
 * a file for writing, optionally restricted to its owner; write_all and close then work on the
 * handle kept in Impl, which the destructor closes if close did not. read_file stands alone and
 * reads a file in one pass.
 */
#include <windows.h>

#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "platform/extended_path.h"
#include "platform/file.h"
#include "platform/owner_only_access.h"

namespace qv::platform {
namespace {

// Lets others read, write and delete a file while read_file holds it open.
constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

}  // namespace

struct File::Impl {
  HANDLE handle = INVALID_HANDLE_VALUE;
  std::filesystem::path path;
  ~Impl() {
    if (handle != INVALID_HANDLE_VALUE) CloseHandle(handle);
  }
};

Expected<File, IoError> File::create(const std::filesystem::path& path, unsigned /*mode*/,
                                     bool enforce_mode) {
  // Outlives the CreateFileW and restrict_to calls, which both point at it.
  std::vector<unsigned char> descriptor;
  SECURITY_ATTRIBUTES attributes{sizeof attributes, nullptr, FALSE};
  if (enforce_mode) {
    auto owner_only = owner_only_descriptor();
    if (!owner_only) return std::unexpected(io_error(owner_only.error(), path));
    descriptor = std::move(*owner_only);
    attributes.lpSecurityDescriptor = descriptor.data();
  }
  // WRITE_DAC and READ_CONTROL let restrict_to set the access list through this handle.
  const DWORD access = GENERIC_WRITE | (enforce_mode ? WRITE_DAC | READ_CONTROL : 0);
  const HANDLE handle =
      CreateFileW(extended_path(path).c_str(), access, FILE_SHARE_READ | FILE_SHARE_DELETE,
                  &attributes, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return std::unexpected(last_os_error(path));
  auto impl = std::make_unique<Impl>(handle, path);
  // An existing file keeps its old access list through CREATE_ALWAYS, so it is set again.
  if (enforce_mode) {
    if (auto error = restrict_to(reinterpret_cast<std::uintptr_t>(handle), descriptor)) {
      return std::unexpected(io_error(error, path));
    }
  }
  return File(std::move(impl));
}

File::File(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
File::File(File&& other) noexcept = default;
File& File::operator=(File&& other) noexcept = default;
File::~File() = default;

bool File::is_open() const { return impl_ && impl_->handle != INVALID_HANDLE_VALUE; }

Expected<void, IoError> File::write_all(std::span<const std::byte> bytes) {
  if (!is_open()) {
    return std::unexpected(io_error(system_error_code(ERROR_INVALID_HANDLE)));
  }
  const auto* data = reinterpret_cast<const char*>(bytes.data());
  std::size_t left = bytes.size();
  while (left > 0) {
    // WriteFile takes a DWORD count, so a 3 GiB span goes as three pieces of 1 GiB; the loop
    // advances by what was actually written.
    const DWORD piece = left < (1u << 30) ? static_cast<DWORD>(left) : (1u << 30);
    DWORD written = 0;
    if (!WriteFile(impl_->handle, data, piece, &written, nullptr)) {
      return std::unexpected(last_os_error(impl_->path));
    }
    data += written;
    left -= written;
  }
  return {};
}

Expected<void, IoError> File::close() {
  if (!is_open()) return {};
  // The handle is marked closed before CloseHandle, so a failed close is never retried by the
  // destructor.
  const HANDLE handle = std::exchange(impl_->handle, INVALID_HANDLE_VALUE);
  if (!CloseHandle(handle)) return std::unexpected(last_os_error(impl_->path));
  return {};
}

Expected<std::string, IoError> read_file(const std::filesystem::path& path) {
  const HANDLE handle = CreateFileW(extended_path(path).c_str(), GENERIC_READ, kShareAll, nullptr,
                                    OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return std::unexpected(last_os_error(path));
  std::string bytes;
  char buffer[16384];
  for (;;) {
    DWORD n = 0;
    if (!ReadFile(handle, buffer, sizeof buffer, &n, nullptr)) {
      // The error is read before CloseHandle, which could change the last error.
      auto error = last_os_error(path);
      CloseHandle(handle);
      return std::unexpected(std::move(error));
    }
    // Zero bytes read means the end of the file.
    if (n == 0) break;
    bytes.append(buffer, n);
  }
  CloseHandle(handle);
  return bytes;
}

}  // namespace qv::platform
