/*
 * Adds a sign-in server to a TestGate. login records the challenge and redirects to the caller's
 * loopback callback with a grant or with the set error. session hands out the fixed token only
 * when the posted verifier's S256 form matches the challenge stored for that grant. All state sits
 * behind one mutex, because the gate's server thread runs the handlers while the test sets and
 * reads them.
 */
#include "support/sign_in_gate.h"

#include <httplib.h>

#include <cstddef>
#include <nlohmann/json.hpp>
#include <span>

#include "platform/crypto.h"

namespace qv::test {
namespace {

std::string s256(const std::string& verifier) {
  return platform::base64url(platform::sha256(std::as_bytes(std::span(verifier))));
}

void refuse(httplib::Response& response, const std::string& why) {
  response.status = 400;
  response.set_content(nlohmann::json{{"error", why}}.dump(), "application/json");
}

}  // namespace

// The routes call through this pointer, so this object must stay alive while the gate can still
// serve them.
SignInGate::SignInGate(TestGate& gate) {
  gate.handle("GET", "/login",
              [this](const auto& request, auto& response) { login(request, response); });
  gate.handle("POST", "/session",
              [this](const auto& request, auto& response) { session(request, response); });
}

void SignInGate::refuse_with(std::string error) {
  std::lock_guard lock(mutex_);
  refusal_ = std::move(error);
}

void SignInGate::set_grant(std::string grant) {
  std::lock_guard lock(mutex_);
  grant_ = std::move(grant);
}

std::vector<std::string> SignInGate::challenges() const {
  std::lock_guard lock(mutex_);
  return challenges_;
}

void SignInGate::login(const httplib::Request& request, httplib::Response& response) {
  const auto port = request.get_param_value("port");
  const auto state = request.get_param_value("state");
  const auto challenge = request.get_param_value("challenge");
  std::string back = "http://127.0.0.1:" + port + "/callback?state=" + state;
  {
    std::lock_guard lock(mutex_);
    challenges_.push_back(challenge);
    if (refusal_) {
      back += "&error=" + *refusal_;
    } else {
      // A set grant is handed to every login, so a later login replaces its challenge. Otherwise
      // grants run grant-1, grant-2 and so on.
      const std::string grant = grant_.value_or("grant-" + std::to_string(++issued_));
      challenge_of_grant_[grant] = challenge;
      back += "&grant=" + grant;
    }
  }
  response.status = 302;
  response.set_header("Location", back);
}

void SignInGate::session(const httplib::Request& request, httplib::Response& response) {
  // Parsing without exceptions turns bad JSON into a discarded value, which fails is_object and is
  // refused as invalid_request.
  const auto body = nlohmann::json::parse(request.body, nullptr, false);
  if (!body.is_object() || !body.contains("grant") || !body.contains("verifier") ||
      !body["grant"].is_string() || !body["verifier"].is_string()) {
    return refuse(response, "invalid_request");
  }
  std::lock_guard lock(mutex_);
  const auto found = challenge_of_grant_.find(body["grant"].get<std::string>());
  if (found == challenge_of_grant_.end() ||
      found->second != s256(body["verifier"].get<std::string>())) {
    return refuse(response, "invalid_grant");
  }
  challenge_of_grant_.erase(found);  // a grant is good for one exchange
  response.set_content(nlohmann::json{{"token", token()}}.dump(), "application/json");
}

}  // namespace qv::test
