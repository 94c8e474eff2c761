/*
 * Tests LoopbackServer with raw socket exchanges. Malformed requests get their error status from
 * the HTTP layer and never reach receive. Addresses without a port, with a port that is out of
 * range or with a port already in use are refused. Closing the server frees its port for a new
 * listener.
 */
#include "platform/loopback_server.h"

#include <gtest/gtest.h>

#include <string>

#include "support/raw_socket.h"

namespace qv::platform {
namespace {

using namespace std::chrono_literals;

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
    // raw_exchange sends the bytes exactly as written, so each malformed request reaches the
    // server unaltered.
    EXPECT_EQ(test::reply_status(test::raw_exchange(server->port(), c.request)), c.status)
        << c.name;
    // A zero wait only checks what is already queued: success with an empty inner optional means
    // no request was handed to the owner.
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
  // A port in use is refused with the system's reason, as any other listener meets it.
  const int code = test::listen_error(taken->port());
  ASSERT_NE(code, 0);
  auto refused = LoopbackServer::create(in_use);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().message,
            "the loopback server failed: cannot listen on " + in_use + ": " + system_message(code));
}

TEST(LoopbackServer, ReleasesThePortWhenClosed) {
  auto first = LoopbackServer::create("127.0.0.1:0");
  ASSERT_TRUE(first);
  const auto port = first->port();
  first->close();
  // Listening on the same port number succeeds only if close released the socket.
  EXPECT_TRUE(LoopbackServer::create("127.0.0.1:" + std::to_string(port)));
}

}  // namespace
}  // namespace qv::platform
