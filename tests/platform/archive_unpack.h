#pragma once
// Opening and unpacking an archive file in one step, for the archive tests.
#include <expected>
#include <filesystem>

#include "platform/archive.h"

namespace qv::platform::test_archive {

// The open error becomes an ArchiveError with the same words, so a case checks one type.
inline Expected<void, ArchiveError> unpack(const std::filesystem::path& archive,
                                           ArchiveFormat format,
                                           const std::filesystem::path& target) {
  auto file = ArchiveFile::open(archive);
  if (!file) return std::unexpected(ArchiveError{{file.error().message, file.error().detail}});
  return file->unpack(format, target);
}

}  // namespace qv::platform::test_archive
