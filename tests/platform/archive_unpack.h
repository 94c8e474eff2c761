#pragma once
// Opening and unpacking an archive file in one step, and finding what escaped, for the archive
// tests.
#include <expected>
#include <filesystem>
#include <string>
#include <vector>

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

// Every entry under `root` whose name marks it as an escaped one ("qv-..."), wherever it landed.
inline std::vector<std::filesystem::path> escaped_files(const std::filesystem::path& root) {
  std::vector<std::filesystem::path> found;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(root)) {
    if (entry.path().filename().string().find("qv-") != std::string::npos) {
      found.push_back(entry.path());
    }
  }
  return found;
}

}  // namespace qv::platform::test_archive
