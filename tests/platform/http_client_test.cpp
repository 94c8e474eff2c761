/*
 * Exercises HttpAgent against local servers: a TestGate answers scripted replies and records the
 * requests that reached it, while fetch from http_fetch.h sends each request and collects the
 * statuses and body pieces into a Received. Each test builds its own gate and agent, so nothing
 * carries over from one test to the next. Most tests check both the returned result, a status or
 * an HttpFailure with its stage, and what the callbacks actually saw.
 */
#include "platform/http_client.h"

#include <gtest/gtest.h>
#include <httplib.h>

#include <cstdlib>
#include <functional>
#include <future>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "assets.h"
#include "http_fetch.h"
#include "support/child_process.h"
#include "support/closed_port.h"
#include "support/pattern.h"
#include "support/scoped_env.h"
#include "support/socket_probe.h"
#include "support/temp_dir.h"
#include "support/test_gate.h"

namespace qv::platform {
namespace {

using test::answer;
using test::pattern;
using test::Reply;
using test::ScopedEnv;
using test::TestGate;

using test_http::fetch;
using test_http::get;
using test_http::Received;

// The 300 KiB body is sent with a 1 ms delay between chunks, so it arrives over many reads rather
// than in one.
TEST(HttpAgent, StreamsALargeBodyInBoundedPiecesAfterTheStatus) {
  TestGate gate;
  const std::string body = pattern(300 * 1024);
  gate.reply("GET", "/big",
             answer(200, body, [](Reply& r) { r.chunk_delay = std::chrono::milliseconds(1); }));
  HttpAgent agent(assets::ca_bundle());
  Received got;
  auto status = fetch(agent, get(gate.url() + "/big"), got);
  ASSERT_TRUE(status) << status.error().error.message;
  EXPECT_EQ(*status, 200);
  EXPECT_EQ(got.statuses, std::vector<std::uint16_t>{200});
  EXPECT_FALSE(got.body_before_status);
  // 65536 bytes is the largest piece the sink may receive, so this 300 KiB body needs at least
  // five pieces (307200 / 65536 is about 4.7).
  EXPECT_LE(got.largest_piece, 65536u);
  EXPECT_EQ(got.body, body);
}

TEST(HttpAgent, HandsBackErrorStatusesAndEmptyBodiesAsResponses) {
  TestGate gate;
  gate.reply("GET", "/missing", answer(404, "nope"));
  gate.reply("GET", "/broken", answer(500, ""));
  gate.reply("GET", "/empty", answer(204, ""));
  HttpAgent agent(assets::ca_bundle());
  const struct {
    std::string path;
    std::uint16_t status;
    std::string body;
  } cases[] = {{"/missing", 404, "nope"}, {"/broken", 500, ""}, {"/empty", 204, ""}};
  for (const auto& c : cases) {
    Received got;
    auto status = fetch(agent, get(gate.url() + c.path), got);
    ASSERT_TRUE(status) << c.path << ": " << status.error().error.message;
    EXPECT_EQ(*status, c.status) << c.path;
    EXPECT_EQ(got.statuses, std::vector<std::uint16_t>{c.status}) << c.path;
    EXPECT_EQ(got.body, c.body) << c.path;
  }
}

TEST(HttpAgent, DiscardingTheBodyIsNotAFailure) {
  TestGate gate;
  gate.reply("GET", "/body", answer(503, pattern(200 * 1024)));
  HttpAgent agent(assets::ca_bundle());
  Received got;
  // With read_body false, the status callback returns false and so declines the 200 KiB body; the
  // result still holds 503, and no bytes reach the sink.
  auto status = fetch(agent, get(gate.url() + "/body"), got, /*read_body=*/false);
  ASSERT_TRUE(status) << status.error().error.message;
  EXPECT_EQ(*status, 503);
  EXPECT_EQ(got.body, "");
}

TEST(HttpAgent, FollowsRedirectsAndReportsOnlyTheFinalStatus) {
  TestGate gate;
  gate.reply("GET", "/old", answer(302, "moved", [](Reply& r) {
               r.headers = {{"Location", "/new"}};
             }));
  gate.reply("GET", "/new", answer(200, "here"));
  HttpAgent agent(assets::ca_bundle());
  Received got;
  auto status = fetch(agent, get(gate.url() + "/old"), got);
  ASSERT_TRUE(status) << status.error().error.message;
  // The 302 never reaches the status callback, and its body "moved" never reaches the sink; only
  // the final 200 and its body are reported.
  EXPECT_EQ(got.statuses, std::vector<std::uint16_t>{200});
  EXPECT_EQ(got.body, "here");
}

// On loopback the system answers keep-alive probes for the gate, so a vanished peer cannot be
// staged here; what can be shown is that the client's own end probes, early enough that a dead
// connection ends within a few minutes instead of holding a download screen for ever.
TEST(HttpAgent, ProbesItsConnectionsSoADeadPeerEndsTheRequest) {
  if (!test::can_probe_sockets()) GTEST_SKIP() << "this system cannot read its own sockets";
  TestGate gate;
  // Set when the gate holds the request, or when the request ended without reaching it.
  std::promise<void> arrived;
  // Both the handler and the request thread may mark arrival, but a promise can be set only once;
  // without call_once the second set_value would throw.
  std::once_flag arrived_once;
  const auto mark_arrived = [&] { std::call_once(arrived_once, [&] { arrived.set_value(); }); };
  std::promise<void> release;
  std::shared_future<void> released = release.get_future().share();
  gate.handle("GET", "/held", [&](const httplib::Request&, httplib::Response& response) {
    mark_arrived();
    // The handler blocks here, which keeps the connection open while the client's keep-alive
    // settings are read from the socket.
    released.wait();
    response.set_content("done", "text/plain");
  });
  HttpAgent agent(assets::ca_bundle());
  Received got;
  // Starts as a plain value and is overwritten by the request thread; it is read only after that
  // thread is joined.
  std::expected<std::uint16_t, HttpFailure> status = 0;
  std::thread request([&] {
    status = fetch(agent, get(gate.url() + "/held"), got);
    mark_arrived();
  });
  arrived.get_future().wait();
  // Read while the handler still holds the request, so the client's socket to the gate's port
  // still exists.
  const std::optional<test::KeepAlive> probing = test::keep_alive_of_connection_to(gate.port());
  // Release must come before the join: otherwise the handler's wait would keep fetch, and so the
  // join, blocked for ever.
  release.set_value();
  request.join();

  ASSERT_TRUE(probing.has_value());
  EXPECT_TRUE(probing->enabled);
  // For example, 60 s idle followed by 5 probes 10 s apart gives 60 + 5 * 10 = 110 s, within the
  // 300 s bound checked next.
  EXPECT_GT(probing->interval_seconds, 0);
  // Silence before the first probe, then every unanswered probe: the longest a dead peer holds.
  EXPECT_LE(probing->idle_seconds + probing->probes * probing->interval_seconds, 300);
  ASSERT_TRUE(status) << status.error().error.message;
  EXPECT_EQ(got.body, "done");  // a live peer, however slow, is still waited for
}

TEST(HttpAgent, SendsTheCallersHeaderAndJsonBodies) {
  TestGate gate;
  gate.reply("GET", "/with-header", answer(200, "ok"));
  gate.reply("POST", "/post", answer(200, "{}"));
  HttpAgent agent(assets::ca_bundle());
  Received got;
  // Both requests share one Received; only the requests the gate recorded are checked afterwards.
  ASSERT_TRUE(
      fetch(agent, get(gate.url() + "/with-header", {{"Authorization", "Bearer t0k"}}), got));
  HttpRequest post;
  post.method = HttpRequest::Method::Post;
  post.url = gate.url() + "/post";
  post.json_body = R"({"grant":"g","verifier":"v"})";
  ASSERT_TRUE(fetch(agent, post, got));

  const auto requests = gate.requests();
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_EQ(requests[0].header("Authorization"), "Bearer t0k");
  EXPECT_EQ(requests[1].body, R"({"grant":"g","verifier":"v"})");
  // The agent itself adds this exact content type whenever json_body is set.
  EXPECT_EQ(requests[1].header("Content-Type"), "application/json; charset=utf-8");
}

TEST(HttpAgent, RefusesAHeaderThatWouldAddHeadersOfItsOwn) {
  TestGate gate;  // strict: a request reaching it would fail the test
  HttpAgent agent(assets::ca_bundle());
  Received got;
  auto status =
      fetch(agent, get(gate.url() + "/x", {{"Authorization", "Bearer a\r\nX-Evil: 1"}}), got);
  ASSERT_FALSE(status);
  EXPECT_EQ(status.error().stage, HttpFailure::Stage::NoResponse);
  EXPECT_TRUE(gate.requests().empty());
}

TEST(HttpAgent, TellsWhereATransferFailed) {
  TestGate gate;
  gate.reply("GET", "/cut",
             answer(200, pattern(100 * 1024), [](Reply& r) { r.cut_after = 30 * 1024; }));
  gate.reply("GET", "/long", answer(200, pattern(200 * 1024)));
  HttpAgent agent(assets::ca_bundle());
  const test::ClosedPort closed;
  const struct {
    std::string url;
    std::size_t stop_after;
    HttpFailure::Stage stage;
  } cases[] = {
      {closed.url() + "/x", SIZE_MAX, HttpFailure::Stage::NoResponse},
      {"not a url", SIZE_MAX, HttpFailure::Stage::NoResponse},
      {"", SIZE_MAX, HttpFailure::Stage::NoResponse},
      {"ftp://127.0.0.1/x", SIZE_MAX, HttpFailure::Stage::NoResponse},
      {gate.url() + "/cut", SIZE_MAX, HttpFailure::Stage::Body},
      {gate.url() + "/long", 1, HttpFailure::Stage::SinkStopped},
  };
  for (const auto& c : cases) {
    Received got;
    auto status = fetch(agent, get(c.url), got, true, c.stop_after);
    ASSERT_FALSE(status) << c.url;
    EXPECT_EQ(status.error().stage, c.stage) << c.url;
    // Every failure, at whatever stage, must carry a message.
    EXPECT_FALSE(status.error().error.message.empty()) << c.url;
  }
}

TEST(HttpAgent, ServesSeveralThreadsAtOnce) {
  TestGate gate;
  // 65539 bytes is three more than the largest allowed piece, so each thread's body spans at least
  // two pieces.
  const std::string body = pattern(64 * 1024 + 3);
  gate.reply("GET", "/shared", answer(200, body));
  HttpAgent agent(assets::ca_bundle());
  std::vector<std::string> bodies(6);
  std::vector<std::thread> threads;
  for (auto& out : bodies) {
    threads.emplace_back([&agent, &gate, &out] {
      Received got;
      // A failed fetch leaves out empty, and the comparison below then reports that thread.
      if (fetch(agent, get(gate.url() + "/shared"), got)) out = got.body;
    });
  }
  for (auto& t : threads) t.join();
  for (const auto& b : bodies) EXPECT_EQ(b, body);
}

TEST(HttpAgent, GoesThroughTheProxyNamedInTheEnvironment) {
  TestGate proxy;  // answers the absolute-form request that a client sends to a proxy
  // The gate is keyed on the absolute-form target, meaning the full URL. gate.invalid uses the
  // reserved .invalid name, which does not resolve, so only the proxy can answer the request.
  proxy.reply("GET", "http://gate.invalid/release", answer(200, "via proxy"));
  ScopedEnv http_proxy("http_proxy", proxy.url());
  // Setting no_proxy empty keeps an inherited exclusion list from letting the request bypass the
  // proxy.
  ScopedEnv no_proxy("no_proxy", "");
  HttpAgent agent(assets::ca_bundle());
  Received got;
  auto status = fetch(agent, get("http://gate.invalid/release"), got);
  ASSERT_TRUE(status) << status.error().error.message;
  EXPECT_EQ(got.body, "via proxy");
  // Exactly one request reached the proxy for this target.
  EXPECT_EQ(proxy.count("GET", "http://gate.invalid/release"), 1u);
}

}  // namespace
}  // namespace qv::platform
