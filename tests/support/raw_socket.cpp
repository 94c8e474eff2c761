#include "support/raw_socket.h"

namespace qv::test {

int reply_status(const std::string& reply) {
  // "HTTP/1.1 200 ..."
  return reply.size() > 12 && reply.starts_with("HTTP/") ? std::stoi(reply.substr(9, 3)) : 0;
}

}  // namespace qv::test
