#pragma once
// The size and SHA-256 of archive files, computed once per version of each file.
#include <cstdint>
#include <filesystem>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <tuple>

namespace qv::devgate {

struct FileDigest {
  std::uint64_t size = 0;
  std::string sha256;  // lowercase hexadecimal
};

class FileDigests {
 public:
  // The file's size and digest; recomputed only when the file's identity, size or time changed.
  // Reads the whole file on a miss; none when it cannot be read. Any thread.
  [[nodiscard]] std::optional<FileDigest> of(const std::filesystem::path& path);

 private:
  // path, device, inode, size, modification time (s, ns)
  using Key = std::tuple<std::string, std::uint64_t, std::uint64_t, std::uint64_t, std::int64_t,
                         std::int64_t>;
  std::mutex mutex_;
  std::map<Key, FileDigest> cache_;
};

}  // namespace qv::devgate
