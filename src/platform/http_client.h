#pragma once
// The HTTPS client: one agent whose settings serve every request of the run. Built on libcurl.
// Redirects are followed (http and https only, at most twenty), the usual proxy variables are
// honoured, servers are checked against the root certificates given at construction, no time-out
// is set but TCP keep-alive ends a connection whose peer vanished, and an error status (400 to
// 599) comes back as an ordinary response.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <utility>

#include "platform/error.h"

namespace qv::platform {

struct HttpRequest {
  enum class Method { Get, Post };
  Method method = Method::Get;
  std::string url;
  // At most one header of the caller's own, e.g. {"Authorization", "Bearer ..."}.
  std::optional<std::pair<std::string, std::string>> header;
  // For POST: sent as "application/json; charset=utf-8".
  std::optional<std::string> json_body;
};

// Why a request did not complete.
struct HttpFailure {
  enum class Stage {
    NoResponse,   // nothing came back: no status line was received
    Body,         // the status arrived, then reading the body failed
    Redirect,     // a redirect arrived that is not followed (its scheme, or past the limit)
    SinkStopped,  // the caller's sink asked to stop; the caller holds its own reason
  };
  Stage stage;
  HttpError error;
};

class HttpAgent {
 public:
  // Called once the status line and headers are in. Return false to discard the body unread.
  using StatusHandler = std::function<bool(std::uint16_t status)>;
  // Called with each piece of the body in order (at most 64 KiB). Return false to stop.
  using BodySink = std::function<bool(std::span<const std::byte> piece)>;

  // `ca_bundle`: PEM root certificates; the bytes must outlive the agent.
  explicit HttpAgent(std::span<const unsigned char> ca_bundle);
  ~HttpAgent();
  HttpAgent(const HttpAgent&) = delete;
  HttpAgent& operator=(const HttpAgent&) = delete;

  // Sends the request and blocks the calling thread until it is done. Returns the status; a
  // discarded body is not a failure. Safe to call from several threads at once.
  [[nodiscard]] std::expected<std::uint16_t, HttpFailure> send(const HttpRequest& request,
                                                               const StatusHandler& on_status,
                                                               const BodySink& sink) const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace qv::platform
