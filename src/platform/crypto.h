#pragma once
// SHA-256, the system's cryptographic random source and base64url. The first two are the
// system's own: OpenSSL's libcrypto on Linux, BCrypt on Windows.
#include <array>
#include <cstddef>
#include <memory>
#include <span>
#include <string>

namespace qv::platform {

using Sha256Digest = std::array<unsigned char, 32>;

// A running SHA-256 over bytes fed in pieces.
class Sha256 {
 public:
  Sha256();
  ~Sha256();
  Sha256(const Sha256&) = delete;
  Sha256& operator=(const Sha256&) = delete;

  void update(std::span<const std::byte> bytes);
  // The digest of everything fed so far; the object is spent afterwards.
  Sha256Digest finish();

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

Sha256Digest sha256(std::span<const std::byte> bytes);
// Fills `out` from the cryptographic random source; aborts the process if it has none, since
// nothing the launcher does with these bytes may go on with predictable ones.
void random_bytes(std::span<unsigned char> out);
// RFC 4648 section 5, without padding.
std::string base64url(std::span<const unsigned char> bytes);

}  // namespace qv::platform
