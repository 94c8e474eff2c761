/*
 * Backs the PKCE sign-in flow: grants are keyed to their challenges under one mutex, and exchange
 * hashes the verifier, removes the grant, then stores and returns a fresh random token when the
 * hashes match.
 */
#include "sign_in_store.h"

#include <array>
#include <cstddef>
#include <span>

#include "platform/crypto.h"

namespace qv::devgate {

std::string random_token() {
  std::array<unsigned char, 32> bytes{};
  platform::random_bytes(bytes);
  return platform::base64url(bytes);
}

std::string s256_challenge(const std::string& verifier) {
  // Hashes exactly the string's characters, with no terminator byte.
  const auto digest = platform::sha256(std::as_bytes(std::span(verifier.data(), verifier.size())));
  return platform::base64url(digest);
}

std::string SignInStore::issue_grant(const std::string& challenge) {
  std::string grant = random_token();
  std::lock_guard lock(mutex_);
  challenges_[grant] = challenge;
  return grant;
}

std::optional<std::string> SignInStore::exchange(const std::string& grant,
                                                 const std::string& verifier) {
  // Computed before locking so the hashing stays outside the critical section.
  const std::string computed = s256_challenge(verifier);
  std::lock_guard lock(mutex_);
  const auto found = challenges_.find(grant);
  if (found == challenges_.end()) return std::nullopt;
  const bool matches = found->second == computed;
  challenges_.erase(found);
  if (!matches) return std::nullopt;
  // insert yields an iterator to the stored element, so the returned token is the one kept in the
  // set.
  return *tokens_.insert(random_token()).first;
}

bool SignInStore::knows_token(const std::string& token) const {
  std::lock_guard lock(mutex_);
  return tokens_.contains(token);
}

}  // namespace qv::devgate
