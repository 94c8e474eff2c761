#include "platform/loopback_server.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <string>

namespace qv::platform {
namespace {

using namespace std::chrono_literals;

// Sends `request` as raw bytes and gives back the reply's status (0 when none came).
int send_raw(std::uint16_t port, const std::string& request) {
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  timeval limit{5, 0};
  ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(port);
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  std::string reply;
  if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0) {
    (void)::send(fd, request.data(), request.size(), MSG_NOSIGNAL);
    char buffer[4096];
    for (ssize_t n; (n = ::recv(fd, buffer, sizeof buffer, 0)) > 0;) reply.append(buffer, n);
  }
  ::close(fd);
  return reply.size() > 12 ? std::stoi(reply.substr(9, 3)) : 0;
}

// Requests the HTTP library answers by itself: the owner never sees them, so they cannot reach
// the sign-in's URI parser or state check.
TEST(LoopbackServer, AnswersMalformedRequestsItself) {
  struct Case {
    const char* name;
    std::string request;
    int status;
  };
  const Case cases[] = {
      {"target over 8 KiB", "GET /" + std::string(9000, 'a') + " HTTP/1.1\r\n\r\n", 414},
      {"no request line", "GARBAGE\r\n\r\n", 400},
      {"space in target", "GET /a b HTTP/1.1\r\n\r\n", 400},
      {"unknown method", "BREW /pot HTTP/1.1\r\n\r\n", 400},
      {"unknown version", "GET / HTTP/2.0\r\n\r\n", 400},
      {"header over 8 KiB", "GET / HTTP/1.1\r\nX: " + std::string(9000, 'a') + "\r\n\r\n", 400},
  };
  auto server = LoopbackServer::create("127.0.0.1:0");
  ASSERT_TRUE(server) << server.error().message;
  for (const auto& c : cases) {
    EXPECT_EQ(send_raw(server->port(), c.request), c.status) << c.name;
    auto received = server->receive(0ms);
    ASSERT_TRUE(received);
    EXPECT_FALSE(received->has_value()) << c.name << ": " << (*received)->target();
  }
}

TEST(LoopbackServer, RefusesAnAddressItCannotListenOn) {
  auto taken = LoopbackServer::create("127.0.0.1:0");
  ASSERT_TRUE(taken);
  const std::string in_use = "127.0.0.1:" + std::to_string(taken->port());
  for (const std::string& address :
       {std::string("127.0.0.1"), std::string("127.0.0.1:99999"), in_use}) {
    EXPECT_FALSE(LoopbackServer::create(address)) << address;
  }
}

TEST(LoopbackServer, ReleasesThePortWhenClosed) {
  auto first = LoopbackServer::create("127.0.0.1:0");
  ASSERT_TRUE(first);
  const auto port = first->port();
  first->close();
  EXPECT_TRUE(LoopbackServer::create("127.0.0.1:" + std::to_string(port)));
}

}  // namespace
}  // namespace qv::platform
