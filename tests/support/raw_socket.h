#pragma once
// Plain TCP on loopback for tests that must send what no HTTP client would (malformed requests,
// exact targets) or ask whether a port is still taken.
#include <string>

namespace qv::test {

// Connects to 127.0.0.1:`port`, sends `request` as it is and gives back every byte that comes
// until the peer closes (or 5 s pass without a byte); empty when nothing accepts. Any thread.
[[nodiscard]] std::string raw_exchange(int port, const std::string& request);
// The status of an HTTP reply as raw_exchange gives it; 0 when there is none.
[[nodiscard]] int reply_status(const std::string& reply);
// Whether a fresh listener could take 127.0.0.1:`port` now, i.e. nothing holds it.
[[nodiscard]] bool port_is_free(int port);
// The system's error code (errno; WSAGetLastError on Windows) that a fresh listener meets on
// 127.0.0.1:`port`; 0 when it can take the port.
[[nodiscard]] int listen_error(int port);

}  // namespace qv::test
