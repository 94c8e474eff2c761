#pragma once
// Release archives (tar over gzip, zip) unpacked whole into a directory.
#include <filesystem>
#include <memory>

#include "platform/error.h"

namespace qv::platform {

enum class ArchiveFormat { TarGzip, Zip };

// An archive file open for reading; the file is closed when this is dropped.
class ArchiveFile {
 public:
  // Opens `path` for reading: the file system's error when that fails. I/O; any thread.
  [[nodiscard]] static Expected<ArchiveFile, IoError> open(const std::filesystem::path& path);
  ArchiveFile(ArchiveFile&& other) noexcept;
  ArchiveFile& operator=(ArchiveFile&& other) noexcept;
  ArchiveFile(const ArchiveFile&) = delete;
  ArchiveFile& operator=(const ArchiveFile&) = delete;
  ~ArchiveFile();

  // Reads the file from its start as `format` and unpacks every entry under `target`, which is
  // created with its parents first (also for an archive without entries). Permission bits are
  // kept as packed, owners are not. Nothing is ever written outside `target`: an entry with an
  // absolute path or a ".." component, or one that would be written through a link, fails the
  // unpack, as do a name with a part ending in "." or " " (Windows would reach it under another
  // name) and, on Windows, any symbolic link entry. So does any sign that an entry's data or
  // header is not what the archive declares, or that it was not written whole. The error is the
  // reason (the library's; for a failed write the system's) followed by the entry's name where
  // there is one. What was unpacked before stays. Blocking I/O on the calling thread; any thread.
  [[nodiscard]] Expected<void, ArchiveError> unpack(ArchiveFormat format,
                                                    const std::filesystem::path& target);

 private:
  struct Impl;
  explicit ArchiveFile(std::unique_ptr<Impl> impl);
  std::unique_ptr<Impl> impl_;
};

}  // namespace qv::platform
