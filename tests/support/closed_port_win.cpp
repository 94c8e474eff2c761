#include <winsock2.h>
#include <ws2tcpip.h>

#include <stdexcept>

#include "support/closed_port.h"

namespace qv::test {

ClosedPort::ClosedPort() {
  WSADATA data;
  ::WSAStartup(MAKEWORD(2, 2), &data);  // counted; the destructor gives it back
  const SOCKET s = ::socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  int size = sizeof address;
  // Exclusive, so that no other socket can bind the port while it is held.
  const BOOL on = TRUE;
  if (s == INVALID_SOCKET ||
      ::setsockopt(s, SOL_SOCKET, SO_EXCLUSIVEADDRUSE, reinterpret_cast<const char*>(&on),
                   sizeof on) != 0 ||
      ::bind(s, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
      ::getsockname(s, reinterpret_cast<sockaddr*>(&address), &size) != 0) {
    if (s != INVALID_SOCKET) ::closesocket(s);
    ::WSACleanup();
    throw std::runtime_error("cannot hold a loopback port");
  }
  socket_ = static_cast<std::uintptr_t>(s);
  port_ = ntohs(address.sin_port);
}

ClosedPort::~ClosedPort() {
  ::closesocket(static_cast<SOCKET>(socket_));
  ::WSACleanup();
}

}  // namespace qv::test
