#pragma once
// A loopback address that nobody listens on, for a gate or server that cannot be reached.
#include <cstdint>
#include <string>

namespace qv::test {

// A loopback port held bound but never listening for as long as this lives: connecting to it is
// refused, and no other socket can take it meanwhile. (A port that was only closed again may be
// handed to a server of a test running beside, which would then answer.)
class ClosedPort {
 public:
  ClosedPort();
  ~ClosedPort();
  ClosedPort(const ClosedPort&) = delete;
  ClosedPort& operator=(const ClosedPort&) = delete;

  int port() const { return port_; }
  // "http://127.0.0.1:<port>".
  std::string url() const { return "http://127.0.0.1:" + std::to_string(port_); }

 private:
  std::uintptr_t socket_ = 0;
  int port_ = 0;
};

}  // namespace qv::test
