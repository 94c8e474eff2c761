#include <windows.h>
// After windows.h, which it needs.
#include <bcrypt.h>

#include <cstdio>
#include <cstdlib>

#include "platform/crypto.h"

namespace qv::platform {
namespace {

[[noreturn]] void give_up(const char* what) {
  std::fputs(what, stderr);
  std::abort();
}

// Opened once and kept: the provider is thread-safe and costly to open per hash.
BCRYPT_ALG_HANDLE sha256_provider() {
  static const BCRYPT_ALG_HANDLE provider = [] {
    BCRYPT_ALG_HANDLE handle = nullptr;
    if (!BCRYPT_SUCCESS(BCryptOpenAlgorithmProvider(&handle, BCRYPT_SHA256_ALGORITHM, nullptr, 0)))
      give_up("SHA-256 is not available\n");
    return handle;
  }();
  return provider;
}

}  // namespace

struct Sha256::Impl {
  BCRYPT_HASH_HANDLE hash = nullptr;
  ~Impl() {
    if (hash != nullptr) BCryptDestroyHash(hash);
  }
};

Sha256::Sha256() : impl_(std::make_unique<Impl>()) {
  // Without an object buffer BCrypt keeps the hash state itself (Windows 7 and later).
  if (!BCRYPT_SUCCESS(
          BCryptCreateHash(sha256_provider(), &impl_->hash, nullptr, 0, nullptr, 0, 0))) {
    give_up("SHA-256 is not available\n");
  }
}

Sha256::~Sha256() = default;

void Sha256::update(std::span<const std::byte> bytes) {
  // BCrypt takes at most 4 GiB per call.
  constexpr std::size_t kMaxPiece = 1u << 30;
  auto* data = reinterpret_cast<PUCHAR>(const_cast<std::byte*>(bytes.data()));
  std::size_t left = bytes.size();
  while (left > 0) {
    const std::size_t piece = left < kMaxPiece ? left : kMaxPiece;
    if (!BCRYPT_SUCCESS(BCryptHashData(impl_->hash, data, static_cast<ULONG>(piece), 0)))
      give_up("SHA-256 failed\n");
    data += piece;
    left -= piece;
  }
}

Sha256Digest Sha256::finish() {
  Sha256Digest digest{};
  if (!BCRYPT_SUCCESS(BCryptFinishHash(impl_->hash, digest.data(), digest.size(), 0)))
    give_up("SHA-256 failed\n");
  return digest;
}

void random_bytes(std::span<unsigned char> out) {
  if (!BCRYPT_SUCCESS(BCryptGenRandom(nullptr, out.data(), static_cast<ULONG>(out.size()),
                                      BCRYPT_USE_SYSTEM_PREFERRED_RNG))) {
    give_up("the cryptographic random source failed\n");
  }
}

}  // namespace qv::platform
