#pragma once
// Requests to the gate, the game's distribution server, and the rules that turn its statuses
// into outcomes. Every request blocks its calling thread; call them on worker threads.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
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

// An answer whose body was read whole, or left unread (then `body` is empty).
struct GateAnswer {
  std::uint16_t status = 0;
  std::string body;
};

// Whether a request wants the body of an answer with this status.
using WantsBody = std::function<bool(std::uint16_t status)>;
// Takes each piece of a streamed body (at most 64 KiB); an error stops the transfer and becomes
// the request's outcome.
using GateSink = std::function<ErrorPtr(std::span<const std::byte> piece)>;

// The most a JSON answer may hold; a hostile gate cannot make the launcher buffer more.
inline constexpr std::size_t MAX_JSON_BODY = 1024 * 1024;

// Removes trailing "/" and builds the agent over the built-in root certificates. Never fails,
// sends nothing.
GateClient create_gate_client(std::string_view base_address);

// GET base_url + path (plain concatenation), with "Authorization: Bearer {token}" exactly when a
// token is given, even an empty one. The body streams into `sink` only when `wants_body(status)`.
// Returns the final status; Offline when no response came, the HTTPS client's error when the body
// broke off, or the sink's own error. Blocks the calling thread; any thread.
[[nodiscard]] Result<std::uint16_t> gate_get(const GateClient& gate,
                                             const std::optional<std::string>& token,
                                             std::string_view path, const WantsBody& wants_body,
                                             const GateSink& sink);
// GET as above, reading the body of a 200 to 299 answer whole (at most MAX_JSON_BODY, beyond is a
// JSON error); other bodies are left unread. Blocks; any thread.
[[nodiscard]] Result<GateAnswer> gate_get_json(const GateClient& gate,
                                               const std::optional<std::string>& token,
                                               std::string_view path);
// POST base_url + path with `json_body` as "application/json; charset=utf-8", reading the answer
// like gate_get_json. Every failure is the HTTPS client's own error passed on, never Offline (the
// sign-in has no offline fallback). Blocks; any thread.
[[nodiscard]] Result<GateAnswer> gate_post_json(const GateClient& gate, std::string_view path,
                                                std::string json_body);

// Nothing for 200 to 299; "no release is published yet" for 404; else "the server answered {}".
[[nodiscard]] ErrorPtr status_error(std::uint16_t status);

// GET "/account" with the bearer token; Unauthorized for 401, and without a request for a token
// that no header can carry (a control character, such as a line end an editor left behind).
[[nodiscard]] Result<std::variant<Account, Unauthorized>> get_account(const GateClient& gate,
                                                                      const std::string& token);
// GET "/release?target=" + TARGET with the bearer token.
[[nodiscard]] Result<Release> get_release(const GateClient& gate, const std::string& token);
// GET "/launcher?target=" + TARGET without a token; none when the gate answers 404.
[[nodiscard]] Result<std::optional<Release>> get_launcher_release(const GateClient& gate);

}  // namespace qv
