/*
 * Sends the launcher's requests to the gate and turns the HTTP client's outcomes into the Results
 * the flows use. Each request is `base_url` plus a path and goes through `send`. `send` streams
 * body pieces to a sink and sorts a failure into Offline, the sink's own error, or the client's
 * error passed on. `send_for_json` buffers a bounded body through `send`. The public getters then
 * map statuses to outcomes and parse the body into a record.
 */
#include "gate/gate_client.h"

#include <algorithm>
#include <utility>

#include "assets.h"

namespace qv {
namespace {

using platform::HttpFailure;
using platform::HttpRequest;

// The full 2xx range counts as success, so 204 passes and 300 does not.
bool is_success(std::uint16_t status) { return status >= 200 && status <= 299; }

// A header value holds no control characters; the HTTP client refuses such a header before
// anything is sent, which would read as an unreachable gate that no retry can reach.
bool fits_a_header(std::string_view token) {
  return std::ranges::none_of(token, [](unsigned char c) { return c < 0x20 || c == 0x7F; });
}

// What a request that got no response at all becomes.
enum class Silence { Offline, PassOn };

// The header is added whenever `token` holds a value, even an empty string, which yields "Bearer "
// alone.
HttpRequest get_request(const GateClient& gate, const std::optional<std::string>& token,
                        std::string_view path) {
  HttpRequest request;
  request.url = gate.base_url + std::string(path);
  if (token) request.header = {"Authorization", "Bearer " + *token};
  return request;
}

// The agent's callback returns a bool, but sinks return an error. `pass_piece` keeps that error so
// that a SinkStopped failure can report the sink's own reason instead of the client's.
Result<std::uint16_t> send(const GateClient& gate, const HttpRequest& request, Silence silence,
                           const WantsBody& wants_body, const GateSink& sink) {
  ErrorPtr sink_error;
  const auto pass_piece = [&](std::span<const std::byte> piece) {
    sink_error = sink(piece);
    return sink_error == nullptr;
  };
  auto sent = gate.agent->send(request, wants_body, pass_piece);
  if (sent) return *sent;
  HttpFailure& failure = sent.error();
  switch (failure.stage) {
    // Only the GET paths map NoResponse to Offline. With PassOn, used by the POST, the case falls
    // through and the client's error is passed on.
    case HttpFailure::Stage::NoResponse:
      // The client's own reason is dropped: the flows only need to know the gate was not there.
      if (silence == Silence::Offline) return fail(offline_error());
      break;
    case HttpFailure::Stage::SinkStopped:
      // A transfer can stop with no error recorded from the sink; it then falls through to the
      // client's error.
      if (sink_error) return fail(std::move(sink_error));
      break;
    case HttpFailure::Stage::Body:
    case HttpFailure::Stage::Redirect:  // the gate did answer
      break;
  }
  return fail(pass_on(std::move(failure.error)));
}

// Shaped like the reader's errors for a message without a position, so an oversized body reads
// like any other JSON fault.
platform::JsonError too_large() {
  return platform::JsonError{{"json: the answer is larger than 1 MiB",
                              "JsonError { message: \"the answer is larger than 1 MiB\" }"}};
}

Result<GateAnswer> send_for_json(const GateClient& gate, const HttpRequest& request,
                                 Silence silence) {
  GateAnswer answer;
  const auto collect = [&answer](std::span<const std::byte> piece) -> ErrorPtr {
    // The room left is compared instead of adding sizes, so the check cannot overflow. For
    // example, with 1,040,000 bytes held, 8,576 remain, and a 65,536-byte piece is refused, which
    // stops the transfer.
    if (piece.size() > MAX_JSON_BODY - answer.body.size()) return pass_on(too_large());
    answer.body.append(reinterpret_cast<const char*>(piece.data()), piece.size());
    return nullptr;
  };
  // `is_success` as `wants_body` means only 2xx bodies are read; for any other status
  // `answer.body` stays empty.
  auto status = send(gate, request, silence, is_success, collect);
  if (!status) return fail(std::move(status.error()));
  answer.status = *status;
  return answer;
}

template <class Record>
Result<Record> read_record(
    const GateAnswer& answer,
    platform::Expected<Record, platform::JsonError> (*parse)(std::string_view)) {
  auto record = parse(answer.body);
  if (!record) return fail(pass_on(std::move(record.error())));
  return std::move(*record);
}

}  // namespace

// Trailing slashes are stripped because every path starts with "/". A base of "gate/" plus
// "/account" then gives "gate/account".
GateClient create_gate_client(std::string_view base_address) {
  while (!base_address.empty() && base_address.back() == '/') base_address.remove_suffix(1);
  return GateClient{std::string(base_address),
                    std::make_shared<const platform::HttpAgent>(assets::ca_bundle())};
}

// `get_launcher_release` tests 404 before calling this, so its 404 never takes the "no release"
// text.
ErrorPtr status_error(std::uint16_t status) {
  if (is_success(status)) return nullptr;
  if (status == 404) return message_error("no release is published yet");
  return message_error("the server answered " + std::to_string(status));
}

Result<std::uint16_t> gate_get(const GateClient& gate, const std::optional<std::string>& token,
                               std::string_view path, const WantsBody& wants_body,
                               const GateSink& sink) {
  return send(gate, get_request(gate, token, path), Silence::Offline, wants_body, sink);
}

Result<GateAnswer> gate_get_json(const GateClient& gate, const std::optional<std::string>& token,
                                 std::string_view path) {
  return send_for_json(gate, get_request(gate, token, path), Silence::Offline);
}

Result<GateAnswer> gate_post_json(const GateClient& gate, std::string_view path,
                                  std::string json_body) {
  HttpRequest request;
  request.method = HttpRequest::Method::Post;
  request.url = gate.base_url + std::string(path);
  request.json_body = std::move(json_body);
  return send_for_json(gate, request, Silence::PassOn);
}

Result<std::variant<Account, Unauthorized>> get_account(const GateClient& gate,
                                                        const std::string& token) {
  // Such a token can never be sent, so it is as good as one the gate refuses.
  if (!fits_a_header(token)) return Unauthorized{};
  // The token goes through `fits_a_header` first, so a token with a control character gives
  // Unauthorized and no request is sent.
  auto answer = gate_get_json(gate, token, "/account");
  if (!answer) return fail(std::move(answer.error()));
  // 401 must be checked before `status_error`, which would otherwise report it as "the server
  // answered 401".
  if (answer->status == 401) return Unauthorized{};
  if (ErrorPtr error = status_error(answer->status)) return fail(std::move(error));
  auto account = read_record(*answer, &parse_account_buffered);
  if (!account) return fail(std::move(account.error()));
  return std::move(*account);
}

Result<Release> get_release(const GateClient& gate, const std::string& token) {
  // The path is built from a fixed string and TARGET, with no further encoding applied.
  auto answer = gate_get_json(gate, token, "/release?target=" + std::string(TARGET));
  if (!answer) return fail(std::move(answer.error()));
  if (ErrorPtr error = status_error(answer->status)) return fail(std::move(error));
  return read_record(*answer, &parse_release_buffered);
}

Result<std::optional<Release>> get_launcher_release(const GateClient& gate) {
  auto answer = gate_get_json(gate, std::nullopt, "/launcher?target=" + std::string(TARGET));
  if (!answer) return fail(std::move(answer.error()));
  // For the launcher, 404 means nothing is published, an empty result rather than an error.
  if (answer->status == 404) return std::optional<Release>();
  if (ErrorPtr error = status_error(answer->status)) return fail(std::move(error));
  auto release = read_record(*answer, &parse_release_buffered);
  if (!release) return fail(std::move(release.error()));
  return std::optional<Release>(std::move(*release));
}

}  // namespace qv
