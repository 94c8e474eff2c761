#include "gate/sign_in.h"

#include <array>
#include <cstddef>
#include <nlohmann/json.hpp>
#include <optional>
#include <span>
#include <string>

#include "gate/query_param.h"
#include "gate/records.h"
#include "platform/browser.h"
#include "platform/crypto.h"
#include "platform/loopback_server.h"
#include "platform/uri.h"

namespace qv {
namespace {

constexpr const char* kPageContentType = "text/html; charset=utf-8";
constexpr const char* kSignedIn = "Signed in. You can close this tab.";
constexpr const char* kSignInFailed = "Sign-in failed. You can close this tab.";

// The one-time values of one sign-in. The verifier never leaves the process but in the exchange.
struct Pkce {
  std::string state = random_token();
  std::string verifier = random_token();
  std::string challenge() const {
    const auto digest = platform::sha256(std::as_bytes(std::span(verifier)));
    return platform::base64url(digest);
  }
};

// What the browser came back with: a grant, or the failure text for the player.
struct Callback {
  std::optional<std::string> grant;
  std::string failure;
};

std::string page(const char* message) {
  return std::string("<!doctype html><title>Quarnvale</title><p>") + message + "</p>";
}

// The address the browser is sent to. All three values are URL-safe by construction.
std::string sign_in_address(const GateClient& gate, std::uint16_t port, const Pkce& pkce) {
  return gate.base_url + "/login?port=" + std::to_string(port) + "&state=" + pkce.state +
         "&challenge=" + pkce.challenge();
}

Callback read_callback(std::string_view query) {
  if (auto grant = query_param(query, "grant")) return Callback{std::move(grant), {}};
  const auto error = query_param(query, "error");
  return Callback{std::nullopt, "sign-in failed: " + error.value_or("unknown")};
}

// Waits for the request that carries `state`, answering every other one with an empty 404.
// Returns the callback once its page has been sent.
Result<Callback> await_callback(platform::LoopbackServer& server, const std::string& state,
                                std::chrono::seconds wait) {
  for (;;) {
    auto received = server.receive(wait);
    if (!received) return fail(pass_on(std::move(received.error())));
    if (!*received) return fail(message_error("sign-in timed out"));
    platform::LoopbackRequest request = std::move(**received);
    auto uri = platform::parse_uri(request.target());
    if (!uri) return fail(pass_on(std::move(uri.error())));  // the server answers it with 500
    const std::string query = uri->query.value_or("");
    if (query_param(query, "state") != state) {
      if (auto sent = request.reply(404, {}); !sent) return fail(pass_on(std::move(sent.error())));
      continue;
    }
    Callback callback = read_callback(query);
    auto sent = request.reply(200, page(callback.grant ? kSignedIn : kSignInFailed),
                              {{"Content-Type", kPageContentType}});
    if (!sent) return fail(pass_on(std::move(sent.error())));
    return callback;
  }
}

// The exchange body, members in the order the gate documents: grant, then verifier.
std::string exchange_body(const std::string& grant, const std::string& verifier) {
  nlohmann::ordered_json body;
  body["grant"] = grant;
  body["verifier"] = verifier;
  // A grant is the gate's URL-safe text; bytes that are not UTF-8 cannot travel in JSON at all.
  return body.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

Result<std::string> exchange(const GateClient& gate, const std::string& grant,
                             const std::string& verifier) {
  auto answer = gate_post_json(gate, "/session", exchange_body(grant, verifier));
  if (!answer) return fail(std::move(answer.error()));
  if (auto refused = status_error(answer->status)) return fail(std::move(refused));
  auto session = parse_session_buffered(answer->body);
  if (!session) return fail(pass_on(std::move(session.error())));
  return std::move(session->token);
}

}  // namespace

Result<std::string> sign_in(const GateClient& gate, std::chrono::seconds wait) {
  auto server = platform::LoopbackServer::create("127.0.0.1:0");
  if (!server) return fail(pass_on(std::move(server.error())));
  const Pkce pkce;
  if (auto opened = platform::open_browser(sign_in_address(gate, server->port(), pkce)); !opened) {
    return fail(pass_on(std::move(opened.error())));
  }
  auto callback = await_callback(*server, pkce.state, wait);
  if (!callback) return fail(std::move(callback.error()));
  server->close();  // nothing more is awaited; free the port before the exchange
  if (!callback->grant) return fail(message_error(std::move(callback->failure)));
  return exchange(gate, *callback->grant, pkce.verifier);
}

std::string random_token() {
  std::array<unsigned char, 32> bytes{};
  platform::random_bytes(bytes);
  return platform::base64url(bytes);
}

}  // namespace qv
