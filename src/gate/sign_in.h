#pragma once
// The browser sign-in: a loopback callback server, a PKCE (S256) challenge, the gate's sign-in
// page in the default browser, and the exchange of the grant for a session token.
#include <chrono>
#include <string>

#include "gate/error.h"
#include "gate/gate_client.h"

namespace qv {

// Blocks until the browser came back and the grant was exchanged, or a failure. `wait` is how
// long to wait for each request to the loopback server. Worker threads only.
[[nodiscard]] Result<std::string> sign_in(const GateClient& gate,
                                          std::chrono::seconds wait = std::chrono::seconds(300));
// 32 fresh random bytes as base64url without padding: 43 URL-safe characters.
std::string random_token();

}  // namespace qv
