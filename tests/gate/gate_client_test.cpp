/*
 * Drives the gate client against a local test gate and checks how each request turns out. It
 * covers how the base address is trimmed, which statuses each endpoint turns into an error or a
 * result, where the bearer token is sent, and how far redirects are followed. Each case starts its
 * own TestGate and builds a client from its URL, so no state crosses cases; the gate records
 * requests and counts hits per path for the checks to read back. Offline means that no response
 * came at all, while anything after an answer stays an HTTP or JSON error, including a refused
 * redirect or a cut body.
 */
#include "gate/gate_client.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "support/closed_port.h"
#include "support/test_gate.h"

namespace qv {
namespace {

using test::answer;
using test::Reply;
using test::TestGate;

constexpr const char* kAccount = "/account";
constexpr const char* kRelease = "/release?target=windows-x86_64";
constexpr const char* kLauncher = "/launcher?target=windows-x86_64";
constexpr const char* kReleaseJson =
    R"({"version":"1.2.0","archive":"game-1.2.0.zip","size":42,"sha256":"ab"})";
// The record kReleaseJson must parse into; several tests compare against it, so the two have to
// change together.
const Release kParsedRelease{"1.2.0", "game-1.2.0.zip", 42, "ab"};

// "ok", or the error's display text: one value to compare per case.
template <class T>
std::string outcome(const Result<T>& result) {
  return result ? "ok" : result.error()->display();
}

// Only slashes at the very end are removed: "?x=1/" keeps its query, " not a url / " is left whole
// because it ends in a space, and "///" becomes empty.
TEST(GateClient, CreationDropsEveryTrailingSlashAndNothingElse) {
  const struct {
    std::string given;
    std::string base;
  } cases[] = {{"https://gate.example", "https://gate.example"},
               {"https://gate.example///", "https://gate.example"},
               {"https://gate.example/api/?x=1/", "https://gate.example/api/?x=1"},
               {"///", ""},
               {"", ""},
               {" not a url / ", " not a url / "}};
  for (const auto& c : cases) {
    const GateClient gate = create_gate_client(c.given);
    EXPECT_EQ(gate.base_url, c.base) << c.given;
    // Creation never fails: even an empty or unusable base yields a client with an agent.
    EXPECT_NE(gate.agent, nullptr);
  }
}

TEST(StatusError, NamesTheStatusOrTheMissingRelease) {
  const struct {
    std::uint16_t status;
    std::string message;  // empty: no error
  } cases[] = {{200, ""},
               {204, ""},
               {299, ""},
               {199, "the server answered 199"},
               {300, "the server answered 300"},
               {401, "the server answered 401"},
               {404, "no release is published yet"},
               {500, "the server answered 500"}};
  // A null ErrorPtr means the status passed, so it maps to the empty expected message; only 200 to
  // 299 pass, and 404 alone has its own wording.
  for (const auto& c : cases) {
    ErrorPtr error = status_error(c.status);
    EXPECT_EQ(error ? error->display() : "", c.message) << c.status;
  }
}

// The same status means different things per endpoint: 401 is an Unauthorized value for the
// account but an error for releases, and 404 is an empty optional only for the launcher.
TEST(GateRequests, ApplyEachEndpointsStatusRules) {
  const struct {
    const char* target;
    int status;
    std::string body;
    std::string expected;  // the account name, "ok", "unauthorized", "none" or the display text
  } cases[] = {
      {kAccount, 200, R"({"name":"Ada","id":7})", "Ada"},
      {kAccount, 401, "", "unauthorized"},
      {kAccount, 404, "", "no release is published yet"},
      {kAccount, 500, "oops", "the server answered 500"},
      {kRelease, 200, kReleaseJson, "ok"},
      {kRelease, 401, "", "the server answered 401"},
      {kRelease, 404, "", "no release is published yet"},
      {kLauncher, 200, kReleaseJson, "ok"},
      {kLauncher, 404, "", "none"},
      {kLauncher, 401, "", "the server answered 401"},
      {kLauncher, 502, "", "the server answered 502"},
  };
  for (const auto& c : cases) {
    TestGate server;
    server.reply("GET", c.target, answer(c.status, c.body));
    const GateClient gate = create_gate_client(server.url());
    std::string got;
    // get_account wraps a variant of Account and Unauthorized in its result, so three outcomes are
    // folded into one comparable string.
    if (std::string(c.target) == kAccount) {
      auto account = get_account(gate, "tok");
      got = !account                                         ? account.error()->display()
            : std::holds_alternative<Unauthorized>(*account) ? "unauthorized"
                                                             : std::get<Account>(*account).name;
    } else if (std::string(c.target) == kRelease) {
      auto release = get_release(gate, "tok");
      got = outcome(release);
      if (release) {
        EXPECT_EQ(*release, kParsedRelease);
      }
    } else {
      auto release = get_launcher_release(gate);
      // The launcher's result holds an optional release, so an absent release ("none") stays
      // distinct from a failed request.
      got = !release ? release.error()->display() : !*release ? "none" : "ok";
      if (release && *release) {
        EXPECT_EQ(**release, kParsedRelease);
      }
    }
    EXPECT_EQ(got, c.expected) << c.target << " " << c.status;
  }
}

TEST(GateRequests, SendTheBearerTokenOnlyWhereItBelongs) {
  TestGate server;
  server.reply("GET", kAccount, answer(200, R"({"name":"Ada"})"));
  server.reply("GET", kRelease, answer(200, kReleaseJson));
  server.reply("GET", kLauncher, answer(200, kReleaseJson));
  // The trailing slash is dropped at creation, so the three paths still match the gate's routes.
  const GateClient gate = create_gate_client(server.url() + "/");
  ASSERT_TRUE(get_account(gate, "s3cret"));
  ASSERT_TRUE(get_release(gate, ""));
  ASSERT_TRUE(get_launcher_release(gate));

  const auto requests = server.requests();
  ASSERT_EQ(requests.size(), 3u);
  EXPECT_EQ(requests[0].header("Authorization"), "Bearer s3cret");
  // An empty token still sends the header; the server trims the blank after "Bearer".
  const auto empty = requests[1].header("Authorization");
  ASSERT_TRUE(empty.has_value());
  EXPECT_TRUE(*empty == "Bearer " || *empty == "Bearer") << *empty;
  // The launcher request must carry no Authorization header at all.
  EXPECT_FALSE(requests[2].header("Authorization").has_value());
}

TEST(GateRequests, KeepThePathPartOfTheBaseAddress) {
  TestGate server;
  server.reply("GET", "/api/v1/account", answer(200, R"({"name":"Ada"})"));
  // Both trailing slashes go, and the account path is appended to "/api/v1", reaching
  // "/api/v1/account".
  const GateClient gate = create_gate_client(server.url() + "/api/v1//");
  auto account = get_account(gate, "t");
  ASSERT_TRUE(account) << account.error()->display();
  EXPECT_EQ(std::get<Account>(*account).name, "Ada");
}

TEST(GateRequests, FollowRedirects) {
  TestGate server;
  // A 307 with a relative Location has to be followed to the mirror path on the same gate.
  server.reply("GET", kRelease, answer(307, "", [](Reply& r) {
                 r.headers = {{"Location", "/mirror/release.json"}};
               }));
  server.reply("GET", "/mirror/release.json", answer(200, kReleaseJson));
  auto release = get_release(create_gate_client(server.url()), "t");
  ASSERT_TRUE(release) << release.error()->display();
  EXPECT_EQ(*release, kParsedRelease);
}

// A redirect the client will not follow arrives after the gate answered, so it is the HTTPS
// client's error and never Offline; a loop ends at the client's limit instead of running on.
TEST(GateRequests, RedirectsThatCannotBeFollowedAreNotOffline) {
  const struct {
    const char* name;
    std::string location;
  } cases[] = {
      {"another scheme", "ftp://127.0.0.1:9/release.json"},
      {"a local file", "file:///etc/hostname"},
      {"a loop", std::string(kRelease)},
  };
  // The loop case points back at kRelease itself, so only the client's redirect limit can end it.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TestGate server;
    server.reply("GET", kRelease, answer(302, "", [&](Reply& r) {
                   r.headers = {{"Location", c.location}};
                 }));
    auto release = get_release(create_gate_client(server.url()), "t");
    ASSERT_FALSE(release);
    EXPECT_FALSE(is_offline(*release.error()));
    // type() is compared exactly, so an error of any other type, even one that wraps an HttpError,
    // fails this check.
    EXPECT_EQ(release.error()->type(), std::type_index(typeid(platform::HttpError)));
  }
}

// A chain of hops, as mirrors and CDNs make, is followed up to twenty redirects; the
// twenty-first arrives after the gate answered, so it is the HTTPS client's error, not Offline.
TEST(GateRequests, FollowTwentyRedirectsAndNoMore) {
  for (const int redirects : {20, 21}) {
    SCOPED_TRACE(redirects);
    TestGate server;
    std::string from = kRelease;
    // Builds kRelease to /hop/1 up to /hop/N, with 301 on odd hops and 302 on even ones; with 20
    // redirects the final 200 sits at /hop/20.
    for (int hop = 1; hop <= redirects; ++hop) {
      const std::string to = "/hop/" + std::to_string(hop);
      server.reply("GET", from, answer(hop % 2 ? 301 : 302, "", [&](Reply& r) {
                     r.headers = {{"Location", to}};
                   }));
      from = to;
    }
    server.reply("GET", from, answer(200, kReleaseJson));
    auto release = get_release(create_gate_client(server.url()), "t");
    if (redirects == 20) {
      ASSERT_TRUE(release) << release.error()->display();
      EXPECT_EQ(*release, kParsedRelease);
      // The final path is fetched exactly once after twenty hops.
      EXPECT_EQ(server.count("GET", from), 1u);
    } else {
      ASSERT_FALSE(release);
      EXPECT_FALSE(is_offline(*release.error()));
      EXPECT_EQ(release.error()->type(), std::type_index(typeid(platform::HttpError)))
          << release.error()->display();
      // With 21 hops the last redirect is never followed, so /hop/21 is never requested.
      EXPECT_EQ(server.count("GET", from), 0u);
    }
  }
}

TEST(GateRequests, AreOfflineOnlyWhenNoResponseCame) {
  const test::ClosedPort closed;
  const std::string refused = closed.url();
  // A refused port, an all-slash base that trims to empty and text that is no URL all get no
  // response, so all three endpoints must report offline with the same wording.
  for (const std::string& base : {refused, std::string("///"), std::string("not a url")}) {
    const GateClient gate = create_gate_client(base);
    auto account = get_account(gate, "t");
    auto release = get_release(gate, "t");
    auto launcher = get_launcher_release(gate);
    ASSERT_FALSE(account);
    ASSERT_FALSE(release);
    ASSERT_FALSE(launcher);
    EXPECT_TRUE(is_offline(*account.error())) << base;
    EXPECT_TRUE(is_offline(*release.error())) << base;
    EXPECT_TRUE(is_offline(*launcher.error())) << base;
    EXPECT_EQ(account.error()->display(), "the gate could not be reached");
  }
}

// An empty body, a record without its fields, a body one byte over 1 MiB and a body cut halfway
// are all failures after an answer, so none may count as offline.
TEST(GateRequests, FailAnswersThatAreNotTheRecord) {
  const std::string body = kReleaseJson;
  const struct {
    Reply reply;
    std::type_index kind;
    std::string starts;
  } cases[] = {
      {answer(200, ""), typeid(platform::JsonError), "json: "},
      {answer(200, R"({"name":"x"})"), typeid(platform::JsonError),
       "json: missing field `version`"},
      {answer(200, std::string(1024 * 1024 + 1, ' ')), typeid(platform::JsonError),
       "json: the answer is larger than 1 MiB"},
      {answer(200, body, [&](Reply& r) { r.cut_after = body.size() / 2; }),
       typeid(platform::HttpError), ""},
  };
  for (const auto& c : cases) {
    TestGate server;
    server.reply("GET", kRelease, c.reply);
    auto release = get_release(create_gate_client(server.url()), "t");
    ASSERT_FALSE(release);
    EXPECT_FALSE(is_offline(*release.error()));
    EXPECT_EQ(release.error()->type(), c.kind) << release.error()->display();
    // rfind(starts, 0) == 0 tests for a prefix; the cut body's prefix is empty, so only its
    // HttpError type is checked.
    EXPECT_EQ(release.error()->display().rfind(c.starts, 0), 0u) << release.error()->display();
  }
}

// Unlike the GET requests above, which report a refused port as offline, gate_post_json passes a
// refused connection on as an HttpError.
TEST(GatePostJson, PostsJsonAndPassesOnEveryFailure) {
  TestGate server;
  server.reply("POST", "/session", answer(200, R"({"token":"t"})"));
  const GateClient gate = create_gate_client(server.url());
  auto answer = gate_post_json(gate, "/session", R"({"grant":"g","verifier":"v"})");
  ASSERT_TRUE(answer) << answer.error()->display();
  EXPECT_EQ(answer->status, 200);
  EXPECT_EQ(answer->body, R"({"token":"t"})");
  EXPECT_EQ(server.requests().at(0).header("Content-Type"), "application/json; charset=utf-8");

  const test::ClosedPort closed;
  const GateClient gone = create_gate_client(closed.url());
  auto refused = gate_post_json(gone, "/session", "{}");
  ASSERT_FALSE(refused);
  EXPECT_TRUE(is<platform::HttpError>(*refused.error()));
}

}  // namespace
}  // namespace qv
