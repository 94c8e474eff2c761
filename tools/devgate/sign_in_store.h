#pragma once
// The devgate's sign-in memory: grants handed to browsers, each bound to its PKCE challenge and
// good for one exchange, and the session tokens issued for them. Lives as long as the process.
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <string>

namespace qv::devgate {

class SignInStore {
 public:
  // A new grant bound to `challenge` (base64url of the verifier's SHA-256). Any thread.
  [[nodiscard]] std::string issue_grant(const std::string& challenge);
  // A new session token when `grant` is known and unused and `verifier` matches its challenge;
  // the grant is used up by any attempt, so a wrong verifier cannot be retried. Any thread.
  [[nodiscard]] std::optional<std::string> exchange(const std::string& grant,
                                                    const std::string& verifier);
  // Whether `token` was issued here. Any thread.
  [[nodiscard]] bool knows_token(const std::string& token) const;

 private:
  mutable std::mutex mutex_;
  std::map<std::string, std::string> challenges_;  // unused grant -> challenge
  std::set<std::string> tokens_;
};

// 32 bytes from the cryptographic random source as base64url (43 characters).
[[nodiscard]] std::string random_token();
// base64url without padding of SHA-256 over the verifier's bytes.
[[nodiscard]] std::string s256_challenge(const std::string& verifier);

}  // namespace qv::devgate
