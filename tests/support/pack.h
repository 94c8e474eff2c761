#pragma once
// Archives made by real packing tools, for the tests that unpack and install them.
#include <filesystem>
#include <string>
#include <vector>

namespace qv::test {

// Packs `entries` of `source` (names relative to it; a folder with everything in it) into
// `archive`: a zip when its name ends in ".zip", a plain tar for ".tar", else a gzip-compressed
// tar. On Linux tar and
// Python's zipfile make them; on Windows libarchive's writer, the library Windows' own tar.exe
// runs on. Adds a test failure when packing fails.
void pack(const std::filesystem::path& source, const std::filesystem::path& archive,
          const std::vector<std::string>& entries);

}  // namespace qv::test
