/*
 * Checks, hashes, writes and counts each piece in turn, refusing any piece that would pass the
 * release's size; finish then accepts the body only when the count and the lowercase hex digest
 * both match the release.
 */
#include "gate/verified_writer.h"

#include "gate/download.h"

namespace qv {
namespace {

ErrorPtr corrupt() { return message_error("the download is corrupt"); }

}  // namespace

VerifiedWriter::VerifiedWriter(platform::File& file, const Release& release,
                               const ProgressCallback& progress)
    : file_(file), size_(release.size), sha256_(release.sha256), progress_(progress) {}

ErrorPtr VerifiedWriter::write(std::span<const std::byte> piece) {
  // Compared as the room left, so that no sum can overflow.
  if (piece.size() > size_ - written_) return corrupt();
  digest_.update(piece);
  if (auto wrote = file_.write_all(piece); !wrote) return pass_on(std::move(wrote.error()));
  written_ += piece.size();
  if (progress_) progress_(written_);
  return nullptr;
}

Result<void> VerifiedWriter::finish() {
  // A short body fails here, before the digest is finished, so its hash is never compared.
  if (written_ != size_) return fail(corrupt());
  std::string hex;
  hex_lower(digest_.finish(), hex);
  if (hex != sha256_) return fail(corrupt());
  return {};
}

}  // namespace qv
