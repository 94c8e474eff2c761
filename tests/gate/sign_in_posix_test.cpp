// Sign-in with the Linux opener: every case plays the browser with a stub "xdg-open" first on
// PATH. (On Windows the shell's opener picks the browser from the registry, which a test cannot
// redirect per process; the Windows program's sign-in is driven end to end instead.)
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <future>
#include <regex>
#include <span>
#include <string>
#include <thread>
#include <typeindex>
#include <vector>

#include "gate/gate_client.h"
#include "gate/query_param.h"
#include "gate/sign_in.h"
#include "platform/crypto.h"
#include "support/child_process.h"
#include "support/closed_port.h"
#include "support/raw_socket.h"
#include "support/sign_in_gate.h"
#include "support/temp_dir.h"
#include "support/test_gate.h"

namespace qv {
namespace {

using namespace std::chrono_literals;
using test::TempDir;

constexpr const char* kSignedInPage =
    "<!doctype html><title>Quarnvale</title><p>Signed in. You can close this tab.</p>";
constexpr const char* kFailedPage =
    "<!doctype html><title>Quarnvale</title><p>Sign-in failed. You can close this tab.</p>";

// PATH pointed at a directory of the test's own for as long as it lives.
class ScopedPath {
 public:
  explicit ScopedPath(const std::string& value)
      : saved_(std::getenv("PATH") ? std::getenv("PATH") : "") {
    ::setenv("PATH", value.c_str(), 1);
  }
  ~ScopedPath() { ::setenv("PATH", saved_.c_str(), 1); }

 private:
  std::string saved_;
};

struct RawReply {
  int status = 0;
  std::string head;  // status line and headers
  std::string body;
};

// Sends one request exactly as written and reads the reply until the server closes.
RawReply raw_request(int port, const std::string& target, const std::string& method = "GET") {
  const std::string all =
      test::raw_exchange(port, method + " " + target + " HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n");
  RawReply reply;
  const auto split = all.find("\r\n\r\n");
  reply.head = all.substr(0, split);
  if (split != std::string::npos) reply.body = all.substr(split + 4);
  reply.status = test::reply_status(all);
  return reply;
}

using test::port_is_free;

test::Reply answer(int status, std::string body) {
  test::Reply reply;
  reply.status = status;
  reply.body = std::move(body);
  return reply;
}

int count_of(const std::string& text, const std::string& word) {
  int n = 0;
  for (auto at = text.find(word); at != std::string::npos; at = text.find(word, at + 1)) ++n;
  return n;
}

// A sign-in against the test gate whose browser is an "xdg-open" stub: the stub writes the address
// it was given into a file, then runs `then` (a shell line that may use "$1") and exits `code`.
class SignIn : public ::testing::Test {
 protected:
  void use_opener(const std::string& then = "", int code = 0) {
    // Written aside and renamed, so the test never reads half an address.
    const std::string file = (dir / "address").string();
    test::write_text(dir / "bin/xdg-open", "#!/bin/sh\nprintf '%s' \"$1\" > '" + file +
                                               ".part' && mv '" + file + ".part' '" + file + "'\n" +
                                               then + "\nexit " + std::to_string(code) + "\n");
    std::filesystem::permissions(dir / "bin/xdg-open", std::filesystem::perms::owner_all);
    path.emplace((dir / "bin").string() + ":" + (std::getenv("PATH") ? std::getenv("PATH") : ""));
  }

  void start(std::chrono::seconds wait = 10s) {
    running = std::async(std::launch::async, [this, wait] { return sign_in(client, wait); });
  }

  // The sign-in's outcome; every wait in these tests is short, so it always comes.
  Result<std::string> outcome() {
    EXPECT_EQ(running.wait_for(30s), std::future_status::ready);
    return running.get();
  }

  // The address the browser was sent to, once the stub has written it.
  std::string address() {
    for (int i = 0; i < 1000 && !std::filesystem::exists(dir / "address"); ++i) {
      std::this_thread::sleep_for(10ms);
    }
    return test::read_text(dir / "address");
  }

  int port() {
    std::smatch match;
    const std::string text = address();
    return std::regex_search(text, match, std::regex("[?&]port=(\\d+)")) ? std::stoi(match[1]) : 0;
  }

  std::string state() {
    return query_param(address().substr(address().find('?') + 1), "state").value_or("");
  }

  test::TestGate gate;
  GateClient client = create_gate_client(gate.url());
  TempDir dir;
  std::optional<ScopedPath> path;
  std::future<Result<std::string>> running;
};

TEST_F(SignIn, CompletesThroughTheGateWithAMatchingChallenge) {
  test::SignInGate sign_in_gate(gate);
  use_opener("curl -s -L --max-time 20 -o '" + (dir / "page").string() + "' \"$1\" &");
  start();
  auto token = outcome();
  ASSERT_TRUE(token) << token.error()->display();
  EXPECT_EQ(*token, sign_in_gate.token());
  EXPECT_EQ(test::read_text(dir / "page"), kSignedInPage);

  const std::regex form(
      "^" + gate.url() +
      "/login\\?port=(\\d+)&state=([A-Za-z0-9_-]{43})&challenge=([A-Za-z0-9_-]{43})$");
  std::smatch match;
  const std::string sent = address();
  ASSERT_TRUE(std::regex_match(sent, match, form)) << sent;
  EXPECT_EQ(sign_in_gate.challenges(), std::vector<std::string>{match[3]});
  EXPECT_TRUE(port_is_free(std::stoi(match[1])));
}

// A browser that comes back by itself: requests sent in order, "{state}" standing for the
// sign-in's state value.
struct CallbackCase {
  const char* name;
  std::vector<std::string> targets;
  std::vector<int> statuses;         // the reply to each target
  std::optional<std::string> grant;  // what the exchange carries; none: no exchange
  std::string failure;               // the error's text when there is no grant
};

// Failure messages name the case instead of dumping its bytes.
void PrintTo(const CallbackCase& c, std::ostream* os) { *os << c.name; }

class SignInCallback : public SignIn, public ::testing::WithParamInterface<CallbackCase> {};

TEST_P(SignInCallback, AnswersEachRequestAndEndsAsTheCallbackSays) {
  const auto& c = GetParam();
  gate.reply("POST", "/session", answer(200, R"({"token":"tok"})"));
  use_opener();
  start();
  const int loopback = port();
  std::string last_body;
  for (std::size_t i = 0; i < c.targets.size(); ++i) {
    const auto target = std::regex_replace(c.targets[i], std::regex("\\{state\\}"), state());
    const auto reply = raw_request(loopback, target);
    EXPECT_EQ(reply.status, c.statuses[i]) << target;
    if (reply.status == 404) {
      EXPECT_EQ(reply.body, "") << target;
      EXPECT_EQ(count_of(reply.head, "Content-Type"), 0) << reply.head;
    } else {
      EXPECT_EQ(count_of(reply.head, "Content-Type"), 1) << reply.head;
      EXPECT_NE(reply.head.find("Content-Type: text/html; charset=utf-8"), std::string::npos);
    }
    last_body = reply.body;
  }
  auto token = outcome();
  const auto exchanges = gate.requests();
  if (c.grant) {
    ASSERT_TRUE(token) << token.error()->display();
    EXPECT_EQ(*token, "tok");
    EXPECT_EQ(last_body, kSignedInPage);
    ASSERT_EQ(exchanges.size(), 1u);
    const std::regex body(R"re(^\{"grant":"(.*)","verifier":"([A-Za-z0-9_-]{43})"\}$)re");
    std::smatch match;
    ASSERT_TRUE(std::regex_match(exchanges[0].body, match, body)) << exchanges[0].body;
    EXPECT_EQ(match[1], *c.grant);
    EXPECT_EQ(exchanges[0].header("Authorization"), std::nullopt);
    EXPECT_EQ(exchanges[0].header("Content-Type"), "application/json; charset=utf-8");
    // The verifier is the one whose S256 the browser carried to the gate.
    const std::string verifier = match[2];
    EXPECT_NE(address().find("&challenge=" + platform::base64url(platform::sha256(
                                                 std::as_bytes(std::span(verifier))))),
              std::string::npos);
  } else {
    ASSERT_FALSE(token);
    EXPECT_TRUE(is<MessageError>(*token.error()));
    EXPECT_EQ(token.error()->display(), c.failure);
    EXPECT_EQ(last_body, kFailedPage);
    EXPECT_TRUE(exchanges.empty());
  }
  EXPECT_TRUE(port_is_free(loopback));
}

INSTANTIATE_TEST_SUITE_P(
    Queries, SignInCallback,
    ::testing::Values(
        CallbackCase{"StrayRequestsFirst",
                     {"/favicon.ico", "/?grant=g&error=e", "/cb?state={state}&grant=g"},
                     {404, 404, 200},
                     "g",
                     ""},
        CallbackCase{
            "NearMissStates",
            {"/cb?state=wrong&grant=x", "/cb?state={state}x&grant=x", "/cb?STATE={state}&grant=x",
             "/cb?%73tate={state}&grant=x", "/cb?state=&grant=x", "/cb?state={state}&grant=g"},
            {404, 404, 404, 404, 404, 200},
            "g",
            ""},
        CallbackCase{"FirstStateWins",
                     {"/cb?state=bad&state={state}&grant=x", "/cb?state={state}&state=bad&grant=g"},
                     {404, 200},
                     "g",
                     ""},
        CallbackCase{"BareStatePieceSkipped", {"/cb?state&state={state}&grant=g"}, {200}, "g", ""},
        CallbackCase{"AnyPathAndFragmentIgnored",
                     {"/elsewhere/deep?grant=g&state={state}#frag"},
                     {200},
                     "g",
                     ""},
        CallbackCase{
            "AbsoluteFormTarget", {"http://127.0.0.1/cb?state={state}&grant=g"}, {200}, "g", ""},
        CallbackCase{
            "GrantAsWritten", {"/cb?state={state}&grant=a=b%2Fc+d"}, {200}, "a=b%2Fc+d", ""},
        CallbackCase{"EmptyGrant", {"/cb?state={state}&grant="}, {200}, "", ""},
        CallbackCase{"GrantBeatsError", {"/cb?error=denied&state={state}&grant=g"}, {200}, "g", ""},
        CallbackCase{"OnlyError",
                     {"/cb?state={state}&error=access%20denied"},
                     {200},
                     std::nullopt,
                     "sign-in failed: access%20denied"},
        CallbackCase{
            "Neither", {"/cb?state={state}"}, {200}, std::nullopt, "sign-in failed: unknown"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(SignIn, WaitRestartsAfterEveryRequest) {
  use_opener();
  gate.reply("POST", "/session", answer(200, R"({"token":"tok"})"));
  start(2s);
  const int loopback = port();
  // Three strays 1.2 s apart outlast one 2 s wait, so only a restarted wait lets the callback in.
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(raw_request(loopback, "/favicon.ico").status, 404);
    std::this_thread::sleep_for(1200ms);
  }
  EXPECT_EQ(raw_request(loopback, "/cb?state=" + state() + "&grant=g").status, 200);
  auto token = outcome();
  EXPECT_TRUE(token) << token.error()->display();
}

TEST_F(SignIn, TimesOutWhenNothingComesBack) {
  use_opener();
  start(1s);
  const int loopback = port();
  auto token = outcome();
  ASSERT_FALSE(token);
  EXPECT_TRUE(is<MessageError>(*token.error()));
  EXPECT_EQ(token.error()->display(), "sign-in timed out");
  EXPECT_TRUE(port_is_free(loopback));
}

TEST_F(SignIn, TargetThatIsNoUriEndsWithTheParserErrorAndA500) {
  use_opener();
  start();
  const int loopback = port();
  EXPECT_EQ(raw_request(loopback, "/cb?state=" + state() + "&grant=a|b").status, 500);
  auto token = outcome();
  ASSERT_FALSE(token);
  EXPECT_TRUE(is<platform::UriError>(*token.error())) << token.error()->debug();
  EXPECT_TRUE(gate.requests().empty());
  EXPECT_TRUE(port_is_free(loopback));
}

// How the exchange fails decides the error, and none of them is Offline.
struct ExchangeCase {
  const char* name;
  std::optional<test::Reply> reply;  // none: nothing listens where the gate should be
  std::type_index type;
  std::string display;  // empty: the component's own words, not checked
};

// Failure messages name the case instead of dumping its bytes.
void PrintTo(const ExchangeCase& c, std::ostream* os) { *os << c.name; }

class SignInExchange : public SignIn, public ::testing::WithParamInterface<ExchangeCase> {};

TEST_P(SignInExchange, PassesTheFailureOn) {
  const auto& c = GetParam();
  const test::ClosedPort closed;
  if (c.reply) {
    gate.reply("POST", "/session", *c.reply);
  } else {
    client = create_gate_client(closed.url());
  }
  use_opener();
  start();
  const int loopback = port();
  const auto page = raw_request(loopback, "/cb?state=" + state() + "&grant=g");
  EXPECT_EQ(page.body, kSignedInPage);
  auto token = outcome();
  ASSERT_FALSE(token);
  EXPECT_EQ(token.error()->type(), c.type) << token.error()->debug();
  if (!c.display.empty()) {
    EXPECT_EQ(token.error()->display(), c.display);
  }
  EXPECT_FALSE(is_offline(*token.error()));
  EXPECT_TRUE(port_is_free(loopback));
}

INSTANTIATE_TEST_SUITE_P(
    Answers, SignInExchange,
    ::testing::Values(ExchangeCase{"ServerError", answer(500, ""), typeid(MessageError),
                                   "the server answered 500"},
                      ExchangeCase{"NotASession", answer(200, R"({"tokens":"t"})"),
                                   typeid(platform::JsonError), ""},
                      ExchangeCase{"NoAnswer", std::nullopt, typeid(platform::HttpError), ""}),
    [](const auto& info) { return std::string(info.param.name); });

struct OpenerCase {
  const char* name;
  bool present;
  int code;
  std::string display;  // empty: the system's own words, not checked
};

// Failure messages name the case instead of dumping its bytes.
void PrintTo(const OpenerCase& c, std::ostream* os) { *os << c.name; }

class SignInOpener : public SignIn, public ::testing::WithParamInterface<OpenerCase> {};

TEST_P(SignInOpener, FailsAtOnceWithTheOpenersError) {
  const auto& c = GetParam();
  if (c.present)
    use_opener("", c.code);
  else
    path.emplace(dir.path().string());  // a PATH with no opener on it
  start();
  auto token = outcome();
  ASSERT_FALSE(token);
  EXPECT_TRUE(is<platform::IoError>(*token.error())) << token.error()->debug();
  if (!c.display.empty()) {
    EXPECT_EQ(token.error()->display(), c.display);
  }
  if (c.present) {
    EXPECT_TRUE(port_is_free(port()));
  }
}

INSTANTIATE_TEST_SUITE_P(
    Openers, SignInOpener,
    ::testing::Values(OpenerCase{"ExitsNonZero", true, 3,
                                 "the browser could not be opened: xdg-open exited with 3"},
                      OpenerCase{"Missing", false, 0, ""}),
    [](const auto& info) { return std::string(info.param.name); });

// Without a desktop opener, xdg-open runs the browser in the foreground and exits only when the
// browser quits; the sign-in must not wait for that.
TEST_F(SignIn, CompletesWhileTheOpenerRunsTheBrowserInTheForeground) {
  test::SignInGate sign_in_gate(gate);
  const auto ended = dir / "opener-ended";
  use_opener("curl -s -L --max-time 20 -o /dev/null \"$1\"; sleep 4; touch '" + ended.string() +
             "'");
  start();
  auto token = outcome();
  ASSERT_TRUE(token) << token.error()->display();
  EXPECT_EQ(*token, sign_in_gate.token());
  // The stub is not left running past the test.
  for (int i = 0; i < 1000 && !std::filesystem::exists(ended); ++i)
    std::this_thread::sleep_for(10ms);
}

TEST_F(SignIn, CompletesInARealBrowser) {
  test::SignInGate sign_in_gate(gate);
  use_opener();  // the test starts the browser itself, so it can always stop it
  start(60s);    // Chromium's start alone can take seconds on a loaded machine
  const std::string sent = address();
  ASSERT_FALSE(sent.empty());
  test::ChildOptions browser;
  browser.argv = {"chromium",
                  "--headless",
                  "--no-sandbox",
                  "--disable-gpu",
                  "--no-first-run",
                  "--disable-background-networking",
                  "--disable-component-update",
                  "--disable-sync",
                  "--user-data-dir=" + (dir / "profile").string(),
                  sent};
  test::ChildProcess chromium(browser);
  auto token = outcome();
  ASSERT_TRUE(token) << token.error()->display();
  EXPECT_EQ(*token, sign_in_gate.token());
}

}  // namespace
}  // namespace qv
