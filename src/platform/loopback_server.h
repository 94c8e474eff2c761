#pragma once
// A short-lived HTTP server on a loopback address, for a browser that comes back to the launcher.
// Requests are handed to the owner one at a time, in arrival order; the owner answers each.
#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/error.h"

namespace qv::platform {

using HttpHeaders = std::vector<std::pair<std::string, std::string>>;

namespace detail {
struct PendingRequest;
}

// One received request, waiting for its answer. Dropping it unanswered makes the server answer
// with an empty 500 by itself. Move-only; any thread.
class LoopbackRequest {
 public:
  explicit LoopbackRequest(std::shared_ptr<detail::PendingRequest> pending);
  LoopbackRequest(LoopbackRequest&&) noexcept = default;
  LoopbackRequest& operator=(LoopbackRequest&&) noexcept;
  LoopbackRequest(const LoopbackRequest&) = delete;
  LoopbackRequest& operator=(const LoopbackRequest&) = delete;
  ~LoopbackRequest();

  // The request line's target exactly as the client sent it. Does no I/O.
  [[nodiscard]] const std::string& target() const;
  // Sends the answer and blocks until it is written or has failed; the request is spent either
  // way. A "Content-Type" among `headers` replaces the server's default, so exactly one is sent.
  [[nodiscard]] Expected<void, IoError> reply(int status, std::string body,
                                              HttpHeaders headers = {});

 private:
  void drop();
  std::shared_ptr<detail::PendingRequest> pending_;
};

class LoopbackServer {
 public:
  // Binds to `address` ("127.0.0.1:0" lets the system choose the port) and listens before it
  // returns; accepts and serves on threads of its own. Does I/O; any thread.
  [[nodiscard]] static Expected<LoopbackServer, ServerError> create(std::string_view address);
  LoopbackServer(LoopbackServer&&) noexcept;
  LoopbackServer& operator=(LoopbackServer&&) noexcept;
  ~LoopbackServer();  // closes

  // The port it listens on. Does no I/O.
  [[nodiscard]] std::uint16_t port() const;
  // The next request in arrival order; none when `timeout` passes first; an error when the
  // listener has failed. Blocks; one owner thread at a time.
  [[nodiscard]] Expected<std::optional<LoopbackRequest>, ServerError> receive(
      std::chrono::milliseconds timeout);
  // Answers every open request with 500, stops listening, releases the port and joins the
  // server's threads. Idempotent; blocks for at most about a second of idle connections.
  void close();

 private:
  struct Impl;
  explicit LoopbackServer(std::unique_ptr<Impl> impl);
  std::unique_ptr<Impl> impl_;
};

}  // namespace qv::platform
