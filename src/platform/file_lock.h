#pragma once
// An exclusive lock on a file that every process of the user respects: another holder, in this
// process or in another one, waits until it is let go. The system lets go of it when the holding
// process ends, however it ends, so a crash never leaves it held. The file itself stays.
#include <filesystem>
#include <memory>
#include <optional>

#include "platform/error.h"

namespace qv::platform {

class FileLock {
 public:
  // Opens `path`, creating it when missing (its folder must exist), and blocks until the lock is
  // held. Does I/O; any thread.
  [[nodiscard]] static Expected<FileLock, IoError> acquire(const std::filesystem::path& path);
  // The same without waiting: none while someone else holds the lock.
  [[nodiscard]] static Expected<std::optional<FileLock>, IoError> try_acquire(
      const std::filesystem::path& path);

  FileLock(FileLock&& other) noexcept;
  FileLock& operator=(FileLock&& other) noexcept;
  FileLock(const FileLock&) = delete;
  FileLock& operator=(const FileLock&) = delete;
  ~FileLock();  // lets go of the lock and closes the file

 private:
  struct Impl;  // the OS's own handle, kept by each OS's sibling file
  explicit FileLock(std::unique_ptr<Impl> impl);
  std::unique_ptr<Impl> impl_;
};

}  // namespace qv::platform
