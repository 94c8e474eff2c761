#pragma once
// Requests to the gate, the game's distribution server, and the rules that turn its statuses
// into outcomes. Every request blocks its calling thread; call them on worker threads.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "gate/error.h"
#include "gate/records.h"
#include "platform/http_client.h"

namespace qv {

// The platform target in every release and archive query.
inline constexpr std::string_view TARGET = "windows-x86_64";

// Built once at start and shared read-only; the agent may be used by several threads at once.
struct GateClient {
  std::string base_url;  // as given, less every trailing "/"; never parsed or normalised
  std::shared_ptr<const platform::HttpAgent> agent;
};

// The account request's answer for status 401: nobody is signed in. Not an error.
struct Unauthorized {
  bool operator==(const Unauthorized&) const = default;
};

// Removes trailing "/" and builds the agent over the built-in root certificates. Never fails,
// sends nothing.
GateClient create_gate_client(std::string_view base_address);

// Nothing for 200 to 299; "no release is published yet" for 404; else "the server answered {}".
[[nodiscard]] ErrorPtr status_error(std::uint16_t status);

// GET "/account" with the bearer token.
[[nodiscard]] Result<std::variant<Account, Unauthorized>> get_account(const GateClient& gate,
                                                                      const std::string& token);
// GET "/release?target=" + TARGET with the bearer token.
[[nodiscard]] Result<Release> get_release(const GateClient& gate, const std::string& token);
// GET "/launcher?target=" + TARGET without a token; none when the gate answers 404.
[[nodiscard]] Result<std::optional<Release>> get_launcher_release(const GateClient& gate);

}  // namespace qv
