#pragma once
// The sink of a verified download: a release archive's bytes arrive piece by piece, go to the file
// as they come and into a running SHA-256, and are accepted only when their length and digest are
// the release's. No more than the release's size is ever written, so a broken or hostile gate
// cannot fill the disk. Does file I/O on the calling thread; one thread at a time.
#include <cstdint>
#include <functional>
#include <span>
#include <string>

#include "gate/error.h"
#include "gate/records.h"
#include "platform/crypto.h"
#include "platform/file.h"

namespace qv {

// Called after every written chunk with the bytes written so far, on the download's thread.
using ProgressCallback = std::function<void(std::uint64_t written)>;

class VerifiedWriter {
 public:
  // Writes into `file` (borrowed) for `release`'s size and digest; `progress` (borrowed) may be
  // empty.
  VerifiedWriter(platform::File& file, const Release& release, const ProgressCallback& progress);

  // Hashes and writes every byte of `piece` after those before it, then reports the new count.
  // "the download is corrupt" when the piece would take the count past the size (nothing of it
  // is written), or the file system's error. Null on success.
  [[nodiscard]] ErrorPtr write(std::span<const std::byte> piece);
  // Once the body has ended: "the download is corrupt" unless the count equals the size (checked
  // first) and the lowercase hexadecimal digest equals the release's text exactly. Call once.
  [[nodiscard]] Result<void> finish();

  [[nodiscard]] std::uint64_t written() const { return written_; }

 private:
  platform::File& file_;
  std::uint64_t size_;
  std::string sha256_;
  const ProgressCallback& progress_;
  platform::Sha256 digest_;
  std::uint64_t written_ = 0;
};

}  // namespace qv
