#pragma once
// A gate on 127.0.0.1 with a port the system chooses, for tests. Each test sets the answers it
// expects; a request it did not set fails the test. Every request is recorded.
#include <chrono>
#include <cstddef>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace httplib {
class Server;
struct Request;
struct Response;
}  // namespace httplib

namespace qv::test {

struct RecordedRequest {
  std::string method;
  std::string target;  // path with query, as sent
  std::multimap<std::string, std::string> headers;
  std::string body;
  // The first value of a header (case-insensitive name), if sent.
  std::optional<std::string> header(const std::string& name) const;
};

struct Reply {
  int status = 200;
  std::string body;
  std::string content_type = "application/json";
  std::vector<std::pair<std::string, std::string>> headers;  // e.g. {"Location", "..."}
  // Serve this file's bytes instead of `body`, streamed.
  std::optional<std::filesystem::path> file;
  // Announce the whole length, send only this many bytes, then drop the connection.
  std::optional<std::size_t> cut_after;
  // Wait before the status goes out, and between streamed chunks.
  std::chrono::milliseconds delay{0};
  std::chrono::milliseconds chunk_delay{0};
};

// A reply with `status` and `body`, the rest adjusted by `adjust`. (Designated initialisers that
// leave fields out make GCC 12 warn.)
inline Reply answer(int status, std::string body, const std::function<void(Reply&)>& adjust = {}) {
  Reply reply;
  reply.status = status;
  reply.body = std::move(body);
  if (adjust) adjust(reply);
  return reply;
}

class TestGate {
 public:
  using Handler = std::function<void(const httplib::Request&, httplib::Response&)>;

  // Starts listening on 127.0.0.1 with a system-chosen port; serves on a thread of its own.
  TestGate();
  // Stops the server and joins its thread.
  ~TestGate();
  TestGate(const TestGate&) = delete;
  TestGate& operator=(const TestGate&) = delete;

  std::string url() const;  // "http://127.0.0.1:<port>"
  int port() const { return port_; }

  // Answers `method` on exactly `target` (path and query) with `reply`, every time.
  void reply(const std::string& method, const std::string& target, Reply reply);
  // Answers `method` on `path` (query ignored) with custom code; for pages like a sign-in.
  void handle(const std::string& method, const std::string& path, Handler handler);
  // Lets requests nobody set pass with 404 instead of failing the test.
  void allow_unexpected() { strict_ = false; }

  std::vector<RecordedRequest> requests() const;
  std::size_t count(const std::string& method, const std::string& target) const;

 private:
  void serve(const httplib::Request& request, httplib::Response& response);

  std::unique_ptr<httplib::Server> server_;
  std::thread thread_;
  int port_ = 0;
  bool strict_ = true;
  mutable std::mutex mutex_;
  std::map<std::pair<std::string, std::string>, Reply> replies_;
  std::map<std::pair<std::string, std::string>, Handler> handlers_;
  std::vector<RecordedRequest> requests_;
};

}  // namespace qv::test
