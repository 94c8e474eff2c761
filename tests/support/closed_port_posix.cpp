/*
 * POSIX ClosedPort: binds a loopback TCP socket to port 0 so the system picks a free port, reads
 * that port back with getsockname and never calls listen. The descriptor is held until the
 * destructor closes it.
 */
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <stdexcept>

#include "support/closed_port.h"

namespace qv::test {

ClosedPort::ClosedPort() {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t size = sizeof address;
  // No SO_REUSEADDR: a listener that sets it still cannot bind beside this socket.
  if (fd < 0 || ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
      ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &size) != 0) {
    if (fd >= 0) ::close(fd);
    throw std::runtime_error("cannot hold a loopback port");
  }
  socket_ = static_cast<std::uintptr_t>(fd);
  // sin_port is in network byte order, so it is converted for port_.
  port_ = ntohs(address.sin_port);
}

ClosedPort::~ClosedPort() { ::close(static_cast<int>(socket_)); }

}  // namespace qv::test
