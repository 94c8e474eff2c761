/*
 * Does the same as the POSIX helpers through Winsock, and both entry points first make sure
 * Winsock is started. raw_exchange sends one request over a loopback TCP connection and collects
 * the reply until a close or a five-second receive timeout. listen_error returns the Winsock error
 * from binding and listening on a loopback port, or 0 when the port is free.
 */
#include <winsock2.h>
#include <ws2tcpip.h>

#include <cstdint>

#include "support/raw_socket.h"

namespace qv::test {
namespace {

// Winsock counts its users; one start for the test program's whole life is enough.
void start_winsock() {
  // The function-local static runs WSAStartup once even when threads race; its result is kept but
  // not checked.
  static const bool started = [] {
    WSADATA data;
    return ::WSAStartup(MAKEWORD(2, 2), &data) == 0;
  }();
  (void)started;
}

sockaddr_in loopback(int port) {
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<std::uint16_t>(port));
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  return address;
}

}  // namespace

std::string raw_exchange(int port, const std::string& request) {
  start_winsock();
  const SOCKET s = ::socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
  // On Windows SO_RCVTIMEO takes a DWORD of milliseconds rather than a timeval.
  const DWORD limit_ms = 5000;
  ::setsockopt(s, SOL_SOCKET, SO_RCVTIMEO, reinterpret_cast<const char*>(&limit_ms),
               sizeof limit_ms);
  sockaddr_in address = loopback(port);
  std::string reply;
  if (::connect(s, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0) {
    (void)::send(s, request.data(), int(request.size()), 0);
    char buffer[4096];
    // recv returns 0 on a close and SOCKET_ERROR on the timeout, and either ends the loop.
    for (int n; (n = ::recv(s, buffer, sizeof buffer, 0)) > 0;) reply.append(buffer, n);
  }
  ::closesocket(s);
  return reply;
}

int listen_error(int port) {
  start_winsock();
  const SOCKET s = ::socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
  // Exclusive use: on Windows SO_REUSEADDR would let this bind over a live listener.
  const BOOL on = TRUE;
  ::setsockopt(s, SOL_SOCKET, SO_EXCLUSIVEADDRUSE, reinterpret_cast<const char*>(&on), sizeof on);
  sockaddr_in address = loopback(port);
  const bool free =
      ::bind(s, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 && ::listen(s, 1) == 0;
  // The error is read before closesocket, which may change the thread's last error.
  const int error = free ? 0 : ::WSAGetLastError();
  ::closesocket(s);
  return error;
}

}  // namespace qv::test
