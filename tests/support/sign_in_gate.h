#pragma once
// The test gate's sign-in: "/login" sends the browser back to the loopback port it names, and
// "/session" trades a grant it issued for a token, only with the verifier of that login's
// challenge (PKCE S256).
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "support/test_gate.h"

namespace qv::test {

class SignInGate {
 public:
  // Registers "/login" and "/session" on `gate`, which must outlive this object's use.
  explicit SignInGate(TestGate& gate);

  // From now on "/login" sends the browser back with "error=<error>" and no grant.
  void refuse_with(std::string error);
  // The grant the next logins hand out (written into the callback as is); a fresh one otherwise.
  void set_grant(std::string grant);

  // The token "/session" issues for a good exchange.
  std::string token() const { return "token-for-the-player"; }
  // The challenge of every login, in order.
  std::vector<std::string> challenges() const;

 private:
  void login(const httplib::Request& request, httplib::Response& response);
  void session(const httplib::Request& request, httplib::Response& response);

  mutable std::mutex mutex_;
  std::optional<std::string> refusal_;
  std::optional<std::string> grant_;
  int issued_ = 0;
  std::map<std::string, std::string> challenge_of_grant_;
  std::vector<std::string> challenges_;
};

}  // namespace qv::test
