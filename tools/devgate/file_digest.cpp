/*
 * Gives each archive file's size and lowercase hex SHA-256, hashing it only when the file's path,
 * device, inode, size or modification time is new to the cache. FileDigests::of opens the file,
 * takes the key from fstat on that same descriptor, and on a miss streams the descriptor through
 * hash_file while holding the one mutex.
 */
#include "file_digest.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstddef>
#include <cstdio>
#include <vector>

#include "platform/crypto.h"

namespace qv::devgate {
namespace {

// Reads from the descriptor's current offset to the end of the file in 1 MiB blocks. A read error
// yields none, and of() then stores nothing in the cache.
std::optional<std::string> hash_file(int fd) {
  platform::Sha256 hash;
  std::vector<std::byte> buffer(1 << 20);
  for (;;) {
    const ssize_t n = ::read(fd, buffer.data(), buffer.size());
    if (n < 0) return std::nullopt;
    if (n == 0) break;
    hash.update(std::span(buffer.data(), static_cast<std::size_t>(n)));
  }
  std::string hex;
  for (const unsigned char byte : hash.finish()) {
    char pair[3];
    std::snprintf(pair, sizeof pair, "%02x", byte);
    hex += pair;
  }
  return hex;
}

}  // namespace

std::optional<FileDigest> FileDigests::of(const std::filesystem::path& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  struct stat info {};
  std::optional<FileDigest> digest;
  if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode)) {
    const auto size = static_cast<std::uint64_t>(info.st_size);
    const Key key{path.string(), info.st_dev,         info.st_ino,
                  size,          info.st_mtim.tv_sec, info.st_mtim.tv_nsec};
    std::lock_guard lock(mutex_);  // one hash at a time keeps a big file from being read twice
    if (const auto hit = cache_.find(key); hit != cache_.end()) {
      digest = hit->second;
    } else if (auto sha = hash_file(fd)) {
      digest = FileDigest{size, std::move(*sha)};
      cache_[key] = *digest;
    }
  }
  ::close(fd);
  return digest;
}

}  // namespace qv::devgate
