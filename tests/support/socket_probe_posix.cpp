/*
 * Finds this process's own TCP connection to a loopback port and reads its keep-alive options. It
 * walks /proc/self/fd, asks each descriptor for its peer address and reads the options from the
 * first match.
 */
#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>

#include <filesystem>
#include <string>

#include "support/socket_probe.h"

namespace qv::test {
namespace {

bool is_client_end_to(int fd, int port) {
  sockaddr_in peer{};
  socklen_t length = sizeof peer;
  // Descriptors that are not connected sockets fail getpeername and are skipped, as are listening
  // and unconnected sockets.
  if (getpeername(fd, reinterpret_cast<sockaddr*>(&peer), &length) != 0) return false;
  return peer.sin_family == AF_INET && ntohs(peer.sin_port) == port &&
         peer.sin_addr.s_addr == htonl(INADDR_LOOPBACK);
}

int option(int fd, int level, int name) {
  int value = 0;
  socklen_t length = sizeof value;
  // -1 marks an option that could not be read, in any of the three counts.
  return getsockopt(fd, level, name, &value, &length) == 0 ? value : -1;
}

}  // namespace

bool can_probe_sockets() { return true; }

std::optional<KeepAlive> keep_alive_of_connection_to(int port) {
  std::error_code ignored;
  // The error code keeps a missing /proc from throwing; the loop then sees no entries and returns
  // none.
  for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd", ignored)) {
    int fd = -1;
    try {
      fd = std::stoi(entry.path().filename().string());
    } catch (...) {
      continue;
    }
    if (!is_client_end_to(fd, port)) continue;
    return KeepAlive{option(fd, SOL_SOCKET, SO_KEEPALIVE) == 1,
                     option(fd, IPPROTO_TCP, TCP_KEEPIDLE), option(fd, IPPROTO_TCP, TCP_KEEPINTVL),
                     option(fd, IPPROTO_TCP, TCP_KEEPCNT)};
  }
  return std::nullopt;
}

}  // namespace qv::test
