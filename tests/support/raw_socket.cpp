/*
 * Reads an HTTP reply's status and asks listen_error whether a port is free.
 */
#include "support/raw_socket.h"

namespace qv::test {

int reply_status(const std::string& reply) {
  // "HTTP/1.1 200 ..."
  return reply.size() > 12 && reply.starts_with("HTTP/") ? std::stoi(reply.substr(9, 3)) : 0;
}

bool port_is_free(int port) { return listen_error(port) == 0; }

}  // namespace qv::test
