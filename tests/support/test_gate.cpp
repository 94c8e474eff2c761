#include "support/test_gate.h"

#include <gtest/gtest.h>
#include <httplib.h>

#include <algorithm>
#include <cctype>
#include <fstream>
#include <mutex>

#include "support/raw_socket.h"

namespace qv::test {
namespace {

bool same_name(const std::string& a, const std::string& b) {
  return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
    return std::tolower(static_cast<unsigned char>(x)) ==
           std::tolower(static_cast<unsigned char>(y));
  });
}

// Streams `total` bytes produced by `fill` (offset, buffer, length), optionally cut short.
void stream_reply(httplib::Response& response, const Reply& reply, std::size_t total,
                  std::function<void(std::size_t, char*, std::size_t)> fill) {
  const std::size_t send_limit = reply.cut_after.value_or(total);
  const auto chunk_delay = reply.chunk_delay;
  response.set_content_provider(
      total, reply.content_type,
      [send_limit, chunk_delay, fill = std::move(fill)](std::size_t offset, std::size_t length,
                                                        httplib::DataSink& sink) {
        if (offset >= send_limit) return false;  // drops the connection mid-body
        std::vector<char> buffer(std::min<std::size_t>({length, 65536, send_limit - offset}));
        fill(offset, buffer.data(), buffer.size());
        if (chunk_delay.count() > 0) std::this_thread::sleep_for(chunk_delay);
        return sink.write(buffer.data(), buffer.size());
      });
}

}  // namespace

std::optional<std::string> RecordedRequest::header(const std::string& name) const {
  for (const auto& [key, value] : headers) {
    if (same_name(key, name)) return value;
  }
  return std::nullopt;
}

TestGate::TestGate() : server_(std::make_unique<httplib::Server>()) {
  // Routes rather than a pre-routing handler: httplib reads a request's body only for routes.
  const auto serve_all = [this](const httplib::Request& request, httplib::Response& response) {
    serve(request, response);
  };
  server_->Get(".*", serve_all)
      .Post(".*", serve_all)
      .Put(".*", serve_all)
      .Patch(".*", serve_all)
      .Delete(".*", serve_all)
      .Options(".*", serve_all);
  port_ = server_->bind_to_any_port("127.0.0.1");
  if (port_ <= 0) throw std::runtime_error("the test gate cannot bind to 127.0.0.1");
  thread_ = std::thread([this] { server_->listen_after_bind(); });
  // stop() is lost if it comes before the accept loop runs, and the join would then hang.
  while (!server_->is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  // The HTTP library builds a table of methods on the first request line it parses, once per
  // process. Built by two first requests at once, it looks to ThreadSanitizer like a race, as the
  // library is not instrumented and its guard's quick check goes unseen. A request line that no
  // route sees (the method is unknown) builds it before any test sends.
  static std::once_flag method_table;
  std::call_once(method_table, [this] { (void)raw_exchange(port_, "BREW / HTTP/1.1\r\n\r\n"); });
}

TestGate::~TestGate() {
  server_->stop();
  if (thread_.joinable()) thread_.join();
}

std::string TestGate::url() const { return "http://127.0.0.1:" + std::to_string(port_); }

void TestGate::reply(const std::string& method, const std::string& target, Reply reply) {
  std::lock_guard lock(mutex_);
  replies_[{method, target}] = std::move(reply);
}

void TestGate::handle(const std::string& method, const std::string& path, Handler handler) {
  std::lock_guard lock(mutex_);
  handlers_[{method, path}] = std::move(handler);
}

std::vector<RecordedRequest> TestGate::requests() const {
  std::lock_guard lock(mutex_);
  return requests_;
}

std::size_t TestGate::count(const std::string& method, const std::string& target) const {
  std::lock_guard lock(mutex_);
  return std::count_if(requests_.begin(), requests_.end(), [&](const RecordedRequest& r) {
    return r.method == method && r.target == target;
  });
}

void TestGate::serve(const httplib::Request& request, httplib::Response& response) {
  std::optional<Reply> reply;
  Handler handler;
  {
    std::lock_guard lock(mutex_);
    RecordedRequest recorded{request.method, request.target, {}, request.body};
    for (const auto& [key, value] : request.headers) recorded.headers.emplace(key, value);
    requests_.push_back(std::move(recorded));
    if (auto it = replies_.find({request.method, request.target}); it != replies_.end()) {
      reply = it->second;
    } else if (auto h = handlers_.find({request.method, request.path}); h != handlers_.end()) {
      handler = h->second;
    }
  }
  if (handler) {
    handler(request, response);
    return;
  }
  if (!reply) {
    if (strict_) ADD_FAILURE() << "unexpected request: " << request.method << " " << request.target;
    response.status = 404;
    return;
  }
  if (reply->delay.count() > 0) std::this_thread::sleep_for(reply->delay);
  response.status = reply->status;
  for (const auto& [key, value] : reply->headers) response.set_header(key, value);
  if (reply->file) {
    const auto size = static_cast<std::size_t>(std::filesystem::file_size(*reply->file));
    auto stream = std::make_shared<std::ifstream>(*reply->file, std::ios::binary);
    stream_reply(response, *reply, size, [stream](std::size_t offset, char* out, std::size_t n) {
      stream->seekg(static_cast<std::streamoff>(offset));
      stream->read(out, static_cast<std::streamsize>(n));
    });
  } else if (reply->cut_after || reply->chunk_delay.count() > 0) {
    auto body = std::make_shared<std::string>(reply->body);
    stream_reply(
        response, *reply, body->size(),
        [body](std::size_t offset, char* out, std::size_t n) { body->copy(out, n, offset); });
  } else {
    response.set_content(reply->body, reply->content_type);
  }
}

}  // namespace qv::test
