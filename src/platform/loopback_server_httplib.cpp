/*
 * Serves the loopback server over cpp-httplib. Each connection thread's pre-routing handler wraps
 * its request in a shared PendingRequest, queues it and blocks until the owner decides it.
 * `receive` pops that queue under the Impl mutex. `LoopbackRequest::reply` stores the answer,
 * wakes the connection thread and then waits on a promise to learn whether the answer was written.
 * `close` first drops every open request so blocked connection threads answer 500, then stops
 * httplib and joins the listener thread, whose end sets `listener_ended` so that `receive` reports
 * an error.
 */
#include <httplib.h>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <condition_variable>
#include <deque>
#include <future>
#include <list>
#include <mutex>
#include <thread>

#include "platform/loopback_server.h"
#include "platform/socket_error.h"
#include "platform/socket_options.h"

namespace qv::platform {

namespace detail {

// A request handed from its connection thread to the owner. The connection thread blocks on it
// until the owner answers or drops it, then writes what was decided.
struct PendingRequest {
  // A phase leaves Waiting once, through `decide`; Answered and Dropped are final.
  enum class Phase { Waiting, Answered, Dropped };

  explicit PendingRequest(std::string request_target) : target(std::move(request_target)) {}

  const std::string target;
  std::mutex mutex;
  std::condition_variable decided;
  Phase phase = Phase::Waiting;
  int status = 500;
  std::string body;
  HttpHeaders headers;
  // Set by fill_response, at once for a reply without a body, otherwise by the content provider's
  // completion callback; `reply` waits on it.
  std::promise<bool> written;

  // Moves from Waiting to `next`; false when it was already decided.
  bool decide(Phase next) {
    {
      std::lock_guard lock(mutex);
      // The first decision wins: a reply racing with close's drop gets false, and the connection
      // thread acts on whichever came first.
      if (phase != Phase::Waiting) return false;
      phase = next;
    }
    decided.notify_all();
    return true;
  }
};

}  // namespace detail

namespace {

using detail::PendingRequest;

// Short idle limits: the server lives for one sign-in, and closing it waits for idle
// connections (such as a browser's speculative pre-connections) to time out.
constexpr time_t kIdleSeconds = 1;
constexpr time_t kReadSeconds = 2;

// Compares the lowered name with a lowercase literal over both full ranges, so "Content-Type"
// matches but "Content-Types" does not.
bool is_content_type(const std::string& name) {
  static constexpr std::string_view wanted = "content-type";
  return std::equal(name.begin(), name.end(), wanted.begin(), wanted.end(), [](char a, char b) {
    return std::tolower(static_cast<unsigned char>(a)) == b;
  });
}

ServerError server_error(const std::string& what) {
  return ServerError{{"the loopback server failed: " + what, "ServerError(\"" + what + "\")"}};
}

IoError reply_error(const std::string& what) {
  return IoError{{"the reply could not be sent: " + what, "IoError(\"reply: " + what + "\")"}};
}

// Copies the owner's answer into httplib's response; the promise learns whether it was written.
void fill_response(const httplib::Request& request, httplib::Response& response,
                   const std::shared_ptr<PendingRequest>& pending) {
  // Runs on the connection thread with pending's mutex still held by on_request, after `reply` has
  // stored these fields.
  response.status = pending->status;
  std::string content_type = "text/plain";
  for (auto& [name, value] : pending->headers) {
    if (is_content_type(name))
      content_type = value;
    else
      response.set_header(name, value);
  }
  // Without a body to stream there is no completion to wait for, so the promise is set here.
  if (pending->body.empty() || request.method == "HEAD") {
    // httplib does not report how writing a response without a body went.
    if (!pending->body.empty())
      response.set_content(pending->body, content_type);
    else if (content_type != "text/plain")
      response.set_header("Content-Type", content_type);
    pending->written.set_value(true);
    return;
  }
  // The body moves into a string owned by the provider lambda, so it lives as long as httplib
  // keeps the provider.
  auto body = std::make_shared<std::string>(std::move(pending->body));
  response.set_content_provider(
      body->size(), content_type,
      [body](std::size_t offset, std::size_t length, httplib::DataSink& sink) {
        return sink.write(body->data() + offset, length);
      },
      [pending](bool success) { pending->written.set_value(success); });
}

}  // namespace

struct LoopbackServer::Impl {
  httplib::Server server;
  std::thread listener;
  std::uint16_t port = 0;

  std::mutex mutex;
  std::condition_variable arrived;
  std::deque<std::shared_ptr<PendingRequest>> queue;
  // Weak pointers, so a finished request is not kept alive; expired entries are pruned on each
  // arrival.
  std::list<std::weak_ptr<PendingRequest>> open;  // every request not yet written
  // Once set, new requests get 500 at once and are never queued, so none slip past drop_all.
  bool closing = false;
  bool listener_ended = false;

  httplib::Server::HandlerResponse on_request(const httplib::Request& request,
                                              httplib::Response& response);
  void listen();
  void drop_all();
};

httplib::Server::HandlerResponse LoopbackServer::Impl::on_request(const httplib::Request& request,
                                                                  httplib::Response& response) {
  // Built before taking the lock to keep the critical section short.
  auto pending = std::make_shared<PendingRequest>(request.target);
  {
    std::lock_guard lock(mutex);
    if (closing) {
      response.status = 500;
      return httplib::Server::HandlerResponse::Handled;
    }
    std::erase_if(open, [](const auto& weak) { return weak.expired(); });
    open.push_back(pending);
    queue.push_back(pending);
  }
  arrived.notify_all();
  // The connection thread blocks here holding no Impl lock; the predicate covers a decision made
  // before the wait starts.
  std::unique_lock lock(pending->mutex);
  pending->decided.wait(lock, [&] { return pending->phase != PendingRequest::Phase::Waiting; });
  if (pending->phase == PendingRequest::Phase::Dropped)
    response.status = 500;
  else
    fill_response(request, response, pending);
  return httplib::Server::HandlerResponse::Handled;
}

void LoopbackServer::Impl::listen() {
  server.listen_after_bind();
  {
    std::lock_guard lock(mutex);
    listener_ended = true;
  }
  arrived.notify_all();
}

// The list is swapped out under the lock and decided outside it. A request already taken by
// `receive` but not yet answered is in `open`, so its later reply fails with "the server was
// closed".
void LoopbackServer::Impl::drop_all() {
  std::list<std::weak_ptr<PendingRequest>> to_drop;
  {
    std::lock_guard lock(mutex);
    closing = true;
    queue.clear();
    to_drop.swap(open);
  }
  for (auto& weak : to_drop) {
    if (auto pending = weak.lock()) pending->decide(PendingRequest::Phase::Dropped);
  }
}

Expected<LoopbackServer, ServerError> LoopbackServer::create(std::string_view address) {
  const auto colon = address.rfind(':');
  int port = -1;
  if (colon != std::string_view::npos) {
    const auto digits = address.substr(colon + 1);
    auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), port);
    // The port must be all digits to the end and within 0 to 65535; "host:" or "host:70000" leave
    // -1, as does a missing colon.
    if (ec != std::errc() || end != digits.data() + digits.size() || port < 0 || port > 65535)
      port = -1;
  }
  if (port < 0)
    return std::unexpected(server_error("not a host:port address: " + std::string(address)));
  const std::string host(address.substr(0, colon));

  auto impl = std::make_unique<Impl>();
  // Impl stays put on the heap when LoopbackServer moves, so the handler and the listener thread
  // can hold this pointer.
  Impl* self = impl.get();
  impl->server.set_pre_routing_handler(
      [self](const httplib::Request& request, httplib::Response& response) {
        return self->on_request(request, response);
      });
  // httplib's default adds SO_REUSEPORT, which would let another socket of the same user bind
  // the port beside ours and take the browser's callback.
  impl->server.set_socket_options(
      [](auto socket) { claim_port_alone(static_cast<std::uintptr_t>(socket)); });
  // One request per connection.
  impl->server.set_keep_alive_max_count(1);
  impl->server.set_keep_alive_timeout(kIdleSeconds);
  impl->server.set_read_timeout(kReadSeconds, 0);

  // Cleared so the code read after a failed bind belongs to this bind; zero falls back to a
  // generic reason.
  clear_socket_error();
  // Port 0 takes the system's choice, returned as the bound port; a fixed port maps success to
  // itself and failure to -1.
  const int bound = port == 0 ? impl->server.bind_to_any_port(host)
                              : (impl->server.bind_to_port(host, port) ? port : -1);
  if (bound <= 0) {
    const int code = last_socket_error();
    const std::string why = code != 0 ? system_message(code) : "the address cannot be used";
    return std::unexpected(server_error("cannot listen on " + std::string(address) + ": " + why));
  }
  impl->port = static_cast<std::uint16_t>(bound);
  impl->listener = std::thread([self] { self->listen(); });
  // httplib's stop() is ignored until its accept loop runs, so closing must not come earlier.
  while (!impl->server.is_running()) {
    {
      std::lock_guard lock(impl->mutex);
      // If the listener ended without ever running, waiting longer would spin for ever; `receive`
      // then reports the failure.
      if (impl->listener_ended) break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return LoopbackServer(std::move(impl));
}

LoopbackServer::LoopbackServer(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
LoopbackServer::LoopbackServer(LoopbackServer&&) noexcept = default;

// The server held before the assignment is closed before it is replaced.
LoopbackServer& LoopbackServer::operator=(LoopbackServer&& other) noexcept {
  if (this != &other) {
    close();
    impl_ = std::move(other.impl_);
  }
  return *this;
}

LoopbackServer::~LoopbackServer() { close(); }

std::uint16_t LoopbackServer::port() const { return impl_->port; }

Expected<std::optional<LoopbackRequest>, ServerError> LoopbackServer::receive(
    std::chrono::milliseconds timeout) {
  // Wakes early on an arrival or the listener's end. Queued requests are handed out before that
  // end is reported.
  std::unique_lock lock(impl_->mutex);
  impl_->arrived.wait_for(lock, timeout,
                          [&] { return !impl_->queue.empty() || impl_->listener_ended; });
  if (!impl_->queue.empty()) {
    auto pending = std::move(impl_->queue.front());
    impl_->queue.pop_front();
    return std::optional<LoopbackRequest>(LoopbackRequest(std::move(pending)));
  }
  if (impl_->listener_ended) return std::unexpected(server_error("the listener has stopped"));
  // The time-out passed with nothing queued.
  return std::optional<LoopbackRequest>();
}

// Repeating this is harmless: a moved-from object has no Impl, `open` is then empty, and the join
// happens only once.
void LoopbackServer::close() {
  if (!impl_) return;
  impl_->drop_all();
  // Dropping first releases connection threads blocked in on_request, so stopping and joining do
  // not wait on the owner.
  impl_->server.stop();
  if (impl_->listener.joinable()) impl_->listener.join();
}

LoopbackRequest::LoopbackRequest(std::shared_ptr<detail::PendingRequest> pending)
    : pending_(std::move(pending)) {}

LoopbackRequest& LoopbackRequest::operator=(LoopbackRequest&& other) noexcept {
  if (this != &other) {
    drop();
    pending_ = std::move(other.pending_);
  }
  return *this;
}

LoopbackRequest::~LoopbackRequest() { drop(); }

// `decide` returns false if the request was already answered, so dropping after a reply changes
// nothing.
void LoopbackRequest::drop() {
  if (pending_) pending_->decide(PendingRequest::Phase::Dropped);
  pending_.reset();
}

const std::string& LoopbackRequest::target() const { return pending_->target; }

Expected<void, IoError> LoopbackRequest::reply(int status, std::string body, HttpHeaders headers) {
  // Moving the pointer out spends the request whatever happens next; a second call reports
  // "already answered".
  auto pending = std::move(pending_);
  if (!pending) return std::unexpected(reply_error("the request was already answered"));
  auto written = pending->written.get_future();
  {
    std::lock_guard lock(pending->mutex);
    // Close may have dropped the request between `receive` and this reply.
    if (pending->phase != PendingRequest::Phase::Waiting) {
      return std::unexpected(reply_error("the server was closed"));
    }
    pending->status = status;
    pending->body = std::move(body);
    pending->headers = std::move(headers);
  }
  // Close's drop can still land between the unlock above and this decision.
  if (!pending->decide(PendingRequest::Phase::Answered)) {
    return std::unexpected(reply_error("the server was closed"));
  }
  // Blocks until fill_response or the provider's completion sets the promise.
  if (!written.get()) return std::unexpected(reply_error("the connection was closed"));
  return {};
}

}  // namespace qv::platform
