// The demo gate as the launcher and the end-to-end tests meet it: over loopback, as a process.
#include <gtest/gtest.h>
#include <httplib.h>

#include <array>
#include <filesystem>
#include <string>

#include "devgate_process.h"
#include "platform/crypto.h"
#include "support/child_process.h"
#include "support/temp_dir.h"

namespace qv::test {
namespace {

// Targets for the windows-x86_64 build; GuardsTheAccountAndTheGameWithTheToken shows that another
// target, or none, gets 404.
const std::string kRelease = "/release?target=windows-x86_64";
const std::string kGameArchive = "/release/archive?target=windows-x86_64";
const std::string kLauncher = "/launcher?target=windows-x86_64";

httplib::Headers bearer(const std::string& token) { return {{"Authorization", "Bearer " + token}}; }

// Returns -1 when no response arrives at all, so a dead gate never looks like an HTTP status.
int status_of(const DevGateProcess& gate, const std::string& target,
              const httplib::Headers& headers = {}) {
  httplib::Client client("127.0.0.1", gate.port());
  const auto res = client.Get(target, headers);
  return res ? res->status : -1;
}

// Lowercase hex, two digits per byte with the high nibble first, in the same form as the "sha256"
// field of the gate's records.
std::string sha256_hex(const std::string& bytes) {
  std::string hex;
  for (const unsigned char b : platform::sha256(std::as_bytes(std::span(bytes)))) {
    static constexpr char kDigits[] = "0123456789abcdef";
    hex += kDigits[b >> 4];
    hex += kDigits[b & 15];
  }
  return hex;
}

// The S256 challenge, computed the same way sign_in_directly computes it.
std::string challenge_of(const std::string& verifier) {
  return platform::base64url(platform::sha256(std::as_bytes(std::span(verifier))));
}

// The grant that an auto-approving devgate hands the browser for `challenge`.
std::string grant_for(httplib::Client& client, const std::string& challenge) {
  // Asks for a login as sign_in_directly does and takes everything after "grant=" in the redirect.
  // An empty string means there was no response.
  const auto res = client.Get("/login?port=9&state=s&challenge=" + challenge);
  if (!res) return {};
  const std::string location = res->get_header_value("Location");
  return location.substr(location.find("grant=") + 6);
}

// Posts the grant and verifier as JSON to /session and returns the HTTP status, or -1 if there was
// no response.
int exchange(httplib::Client& client, const std::string& grant, const std::string& verifier) {
  const auto res =
      client.Post("/session", R"({"grant":")" + grant + R"(","verifier":")" + verifier + R"("})",
                  "application/json");
  return res ? res->status : -1;
}

// What `tar -tvzf` lists for a served .tar.gz.
RunResult tar_listing(const std::string& archive) {
  TempDir dir;
  write_text(dir / "game.tar.gz", archive);
  ChildOptions tar;
  tar.argv = {"tar", "-tvzf", (dir / "game.tar.gz").string()};
  return run_program(tar);
}

// The second grant is spent first with a wrong verifier. That 400 uses it up, so even the right
// verifier gets 400 afterwards. An unknown grant is refused. The first grant works exactly once,
// and a body whose grant is a number gets 400.
TEST(DevGate, TradesAGrantOnceAndOnlyForItsVerifier) {
  DevGateProcess gate({"--auto-approve"});
  ASSERT_NE(gate.port(), 0) << gate.output();
  httplib::Client client("127.0.0.1", gate.port());
  const std::string verifier(43, 'v');
  const std::string grant = grant_for(client, challenge_of(verifier));
  ASSERT_FALSE(grant.empty());

  const std::string wasted = grant_for(client, challenge_of(verifier));
  EXPECT_EQ(exchange(client, wasted, verifier + "x"), 400);
  EXPECT_EQ(exchange(client, wasted, verifier), 400) << "a failed attempt uses the grant up";
  EXPECT_EQ(exchange(client, "no-such-grant", verifier), 400);
  EXPECT_EQ(exchange(client, grant, verifier), 200);
  EXPECT_EQ(exchange(client, grant, verifier), 400) << "a grant is good for one exchange";
  const auto malformed = client.Post("/session", "{\"grant\": 1}", "application/json");
  ASSERT_TRUE(malformed);
  EXPECT_EQ(malformed->status, 400);
}

// A good token is 43 characters. The account and both release routes need the exact token. Once
// the token is accepted, an unknown target or a missing one gets 404, and an extra query parameter
// is ignored. The launcher routes return 404 without any token, because nothing is configured for
// them.
TEST(DevGate, GuardsTheAccountAndTheGameWithTheToken) {
  DevGateProcess gate({"--auto-approve"});
  ASSERT_NE(gate.port(), 0) << gate.output();
  const std::string token = sign_in_directly(gate);
  ASSERT_EQ(token.size(), 43u);
  struct Case {
    std::string target;
    std::string token;
    int status;
  };
  const Case cases[] = {
      {"/account", token, 200},
      {"/account", "", 401},
      {"/account", token + "x", 401},
      {kRelease, "", 401},
      {kGameArchive, "", 401},
      {kRelease, token, 200},
      {kGameArchive, token, 200},
      {"/release?target=linux-x86_64", token, 404},
      {"/release", token, 404},
      {"/release/archive?target=windows-x86_64&x", token, 200},
      {kLauncher, "", 404},  // nothing configured
      {"/launcher/archive?target=windows-x86_64", "", 404},
  };
  for (const auto& c : cases) {
    const auto headers = c.token.empty() ? httplib::Headers{} : bearer(c.token);
    EXPECT_EQ(status_of(gate, c.target, headers), c.status) << c.target << " " << !c.token.empty();
  }
}

// The record must describe the very bytes served: their SHA-256, and their size followed by a
// comma. The tar listing shows that the game file is stored as executable.
TEST(DevGate, ServesTheDemoGameThatItsRecordDescribes) {
  DevGateProcess gate({"--auto-approve"});
  ASSERT_NE(gate.port(), 0) << gate.output();
  const std::string token = sign_in_directly(gate);
  httplib::Client client("127.0.0.1", gate.port());
  const auto record = client.Get(kRelease, bearer(token));
  const auto archive = client.Get(kGameArchive, bearer(token));
  ASSERT_TRUE(record && archive);
  EXPECT_NE(record->body.find(R"("version":"1.0.0")"), std::string::npos) << record->body;
  EXPECT_NE(record->body.find(R"("archive":"quarnvale-demo.tar.gz")"), std::string::npos);
  EXPECT_NE(record->body.find(R"("sha256":")" + sha256_hex(archive->body) + '"'),
            std::string::npos);
  EXPECT_NE(record->body.find(R"("size":)" + std::to_string(archive->body.size()) + ','),
            std::string::npos);

  const auto listing = tar_listing(archive->body);
  EXPECT_EQ(listing.exit_code, 0);
  EXPECT_NE(listing.out.find("-rwxr-xr-x"), std::string::npos) << listing.out;
  EXPECT_NE(listing.out.find("quarnvale-demo/quarnvale.exe"), std::string::npos);
}

// The bytes of `member` in a served .tar.gz, as `tar` extracts them.
std::string tar_member(const std::string& archive, const std::string& member) {
  TempDir dir;
  write_text(dir / "game.tar.gz", archive);
  ChildOptions tar;
  tar.argv = {"tar", "-xzOf", (dir / "game.tar.gz").string(), member};
  return run_program(tar).out;
}

// sizeof - 1 drops only the terminating NUL of the literal and keeps the embedded one. The config
// is then rewritten while the gate runs to add 1000 bytes of padding, and the archive still
// carries the given game unchanged. A --game file that cannot be read makes the devgate exit with
// 1 and a message.
TEST(DevGate, PublishesTheGameExecutableItIsGiven) {
  TempDir dir;
  // Bytes a text pipeline would mangle: a NUL, a CR LF and a lone high byte.
  constexpr char kGame[] = "MZ\0\x90\r\nnot a script\xff";
  const std::string game(kGame, sizeof kGame - 1);
  write_text(dir / "game.exe", game);
  const auto config = dir / "gate.json";
  DevGateProcess::write_config(config, R"({"game": {"version": "1.0.0"}})");
  DevGateProcess gate(
      {"--auto-approve", "--game", (dir / "game.exe").string(), "--config", config.string()});
  ASSERT_NE(gate.port(), 0) << gate.output();
  httplib::Client client("127.0.0.1", gate.port());
  const auto headers = bearer(sign_in_directly(gate));
  const auto plain = client.Get(kGameArchive, headers);
  ASSERT_TRUE(plain);
  EXPECT_EQ(tar_member(plain->body, "quarnvale-demo/quarnvale.exe"), game);

  DevGateProcess::write_config(config, R"({"game": {"version": "1.0.0", "padding": 1000}})");
  const auto padded = client.Get(kGameArchive, headers);
  ASSERT_TRUE(padded);
  EXPECT_EQ(tar_member(padded->body, "quarnvale-demo/quarnvale.exe"), game)
      << "the padded archive keeps the given game";
  EXPECT_EQ(tar_member(padded->body, "quarnvale-demo/padding.bin").size(), 1000u);
  const auto listing = tar_listing(padded->body);
  EXPECT_NE(listing.out.find("-rwxr-xr-x"), std::string::npos) << listing.out;

  ChildOptions missing;
  missing.argv = {QV_DEVGATE_EXE, "--game", (dir / "no-such.exe").string()};
  const auto refused = run_program(missing);
  EXPECT_EQ(refused.exit_code, 1);
  EXPECT_NE(refused.err.find("cannot read the game"), std::string::npos) << refused.err;
}

// The gate follows its config while running. At first no launcher is configured, so 404. Once a
// launcher section is written, its record and archive are served without a token, and the game, no
// longer in the config, gets 404. An announced sha256 is passed on as written, even when it does
// not match the file.
TEST(DevGate, FollowsItsConfigFileWhileRunning) {
  TempDir dir;
  const auto config = dir / "gate.json";
  write_text(dir / "launcher.zip", "launcher bytes");
  DevGateProcess::write_config(config, R"({"game": {"version": "1.0.0"}})");
  DevGateProcess gate({"--auto-approve", "--config", config.string()});
  ASSERT_NE(gate.port(), 0) << gate.output();
  httplib::Client client("127.0.0.1", gate.port());
  EXPECT_EQ(status_of(gate, kLauncher), 404);

  DevGateProcess::write_config(config,
                               R"({"launcher": {"version": "v9", "archive": "launcher.zip"}})");
  const auto published = client.Get(kLauncher);
  ASSERT_TRUE(published);
  EXPECT_EQ(published->status, 200);
  EXPECT_NE(published->body.find(R"("sha256":")" + sha256_hex("launcher bytes") + '"'),
            std::string::npos)
      << published->body;
  const auto bytes = client.Get("/launcher/archive?target=windows-x86_64");
  ASSERT_TRUE(bytes);
  EXPECT_EQ(bytes->body, "launcher bytes");
  EXPECT_EQ(status_of(gate, kRelease, bearer(sign_in_directly(gate))), 404) << "game withdrawn";

  // A corrupt release: the announced digest is not the file's.
  DevGateProcess::write_config(
      config, R"({"launcher": {"version": "v9", "archive": "launcher.zip", "sha256": "00"}})");
  const auto corrupt = client.Get(kLauncher);
  ASSERT_TRUE(corrupt);
  EXPECT_NE(corrupt->body.find(R"("sha256":"00")"), std::string::npos) << corrupt->body;

  // Written directly, not through write_config, so the gate reads broken JSON and must keep
  // serving the last good config.
  write_text(config, "{ not json");
  EXPECT_EQ(status_of(gate, kLauncher), 200) << "a broken config keeps the last good one";
}

// The padding must stay about 300000 bytes after gzip, so the archive is larger than 300000. The
// record's digest must match this padded archive, and the listing shows padding.bin with a size of
// 300000 beside the game.
TEST(DevGate, PadsTheDemoArchiveWithIncompressibleBytes) {
  TempDir dir;
  const auto config = dir / "gate.json";
  DevGateProcess::write_config(
      config, R"({"game": {"version": "1.0.0", "padding": 300000, "chunk_pause_ms": 1}})");
  DevGateProcess gate({"--auto-approve", "--config", config.string()});
  ASSERT_NE(gate.port(), 0) << gate.output();
  httplib::Client client("127.0.0.1", gate.port());
  const auto headers = bearer(sign_in_directly(gate));
  const auto record = client.Get(kRelease, headers);
  const auto archive = client.Get(kGameArchive, headers);
  ASSERT_TRUE(record && archive);
  EXPECT_GT(archive->body.size(), 300000u);
  EXPECT_NE(record->body.find(R"("archive":"quarnvale-demo.tar.gz")"), std::string::npos);
  EXPECT_NE(record->body.find(R"("sha256":")" + sha256_hex(archive->body) + '"'), std::string::npos)
      << "the record describes the padded archive it serves";

  const auto listing = tar_listing(archive->body);
  EXPECT_EQ(listing.exit_code, 0);
  EXPECT_NE(listing.out.find(" 300000 "), std::string::npos) << listing.out;
  EXPECT_NE(listing.out.find("quarnvale-demo/padding.bin"), std::string::npos);
  EXPECT_NE(listing.out.find("quarnvale-demo/quarnvale.exe"), std::string::npos);
}

// Negative or fractional padding, a negative pause, and padding on a non-demo archive are each
// rejected. The release therefore still shows the first config's 1.0.0, and the log explains the
// last refusal.
TEST(DevGate, RefusesPaddingItCannotApply) {
  TempDir dir;
  const auto config = dir / "gate.json";
  write_text(dir / "other.tar.gz", "bytes");
  DevGateProcess::write_config(config, R"({"game": {"version": "1.0.0"}})");
  DevGateProcess gate({"--auto-approve", "--config", config.string()});
  ASSERT_NE(gate.port(), 0) << gate.output();
  const std::string bad[] = {
      R"({"game": {"version": "2", "padding": -1}})",
      R"({"game": {"version": "2", "padding": 1.5}})",
      R"({"game": {"version": "2", "chunk_pause_ms": -5}})",
      R"({"game": {"version": "2", "archive": "other.tar.gz", "padding": 10}})",
  };
  const std::string token = sign_in_directly(gate);
  httplib::Client client("127.0.0.1", gate.port());
  for (const auto& text : bad) {
    DevGateProcess::write_config(config, text);
    const auto record = client.Get(kRelease, bearer(token));
    ASSERT_TRUE(record);
    EXPECT_NE(record->body.find(R"("version":"1.0.0")"), std::string::npos) << text;
  }
  EXPECT_NE(gate.output().find("pads the demo archive only"), std::string::npos) << gate.output();
}

// A 43-character value passes where one is needed. Refused: port 0, port 65536, a port that is not
// numeric, a state with an encoded quote or slash, a missing challenge, and a missing port.
TEST(DevGateLogin, RefusesValuesItCannotPassOnSafely) {
  DevGateProcess gate;
  ASSERT_NE(gate.port(), 0) << gate.output();
  const std::string ok = std::string(43, 'a');
  const std::string queries[] = {
      "port=0&state=" + ok + "&challenge=" + ok,   "port=65536&state=" + ok + "&challenge=" + ok,
      "port=80x&state=" + ok + "&challenge=" + ok, "port=8080&state=a%22b&challenge=" + ok,
      "port=8080&state=a%2Fb&challenge=" + ok,     "port=8080&state=" + ok,
      "state=" + ok + "&challenge=" + ok,
  };
  for (const auto& query : queries) EXPECT_EQ(status_of(gate, "/login?" + query), 400) << query;
}

// Without --auto-approve, the gate answers with a page whose form posts the state and a grant to
// the loopback callback on the given port. With --deny it redirects there at once with
// error=access_denied.
TEST(DevGateLogin, SendsTheBrowserBackToTheLoopbackCallback) {
  const std::string query = "/login?port=4567&state=the-state&challenge=" + std::string(43, 'c');
  {
    DevGateProcess gate;
    ASSERT_NE(gate.port(), 0) << gate.output();
    httplib::Client client("127.0.0.1", gate.port());
    const auto page = client.Get(query);
    ASSERT_TRUE(page);
    EXPECT_EQ(page->status, 200);
    EXPECT_NE(page->body.find(R"(action="http://127.0.0.1:4567/callback")"), std::string::npos);
    EXPECT_NE(page->body.find(R"(name="state" value="the-state")"), std::string::npos);
    EXPECT_NE(page->body.find(R"(name="grant" value=")"), std::string::npos);
    EXPECT_NE(page->body.find("<button"), std::string::npos);
  }
  {
    DevGateProcess gate({"--auto-approve", "--deny"});
    ASSERT_NE(gate.port(), 0) << gate.output();
    httplib::Client client("127.0.0.1", gate.port());
    const auto redirect = client.Get(query);
    ASSERT_TRUE(redirect);
    EXPECT_EQ(redirect->status, 302);
    EXPECT_EQ(redirect->get_header_value("Location"),
              "http://127.0.0.1:4567/callback?state=the-state&error=access_denied");
  }
}

// Signs in twice, once by hand and once through sign_in_directly, then stops the gate before
// reading its output so that nothing more can be printed. The request log must contain the line
// for /account, but none of the grant, the verifier, the token or the challenge.
TEST(DevGate, PrintsNoSecret) {
  DevGateProcess gate({"--auto-approve"});
  ASSERT_NE(gate.port(), 0) << gate.output();
  httplib::Client client("127.0.0.1", gate.port());
  const std::string verifier(43, 'q');
  const std::string grant = grant_for(client, challenge_of(verifier));
  ASSERT_EQ(exchange(client, grant, verifier), 200);
  const std::string token = sign_in_directly(gate);
  ASSERT_EQ(status_of(gate, "/account", bearer(token)), 200);
  gate.stop();
  const std::string output = gate.output();
  EXPECT_NE(output.find("GET /account 200"), std::string::npos) << output;
  for (const auto& secret : {grant, verifier, token, challenge_of(verifier)}) {
    EXPECT_EQ(output.find(secret), std::string::npos) << output;
  }
}

// Runs the demo game script directly with a data folder that does not exist yet and a demo time of
// 0 s. Its log, written in that folder, must record the canonical working directory and the data
// folder exactly as it was passed.
TEST(DemoGame, RecordsWhereItRunsAndItsDataDirectory) {
  TempDir dir;
  const auto game = dir / "game";
  std::filesystem::create_directories(game);
  const auto script =
      std::filesystem::path(QV_SOURCE_DIR) / "tools/devgate/demo-game/quarnvale.exe";
  const auto data = dir / "data" / "nested";
  ChildOptions options;
  options.argv = {script.string()};
  options.env = {{"QUARNVALE_DATA_DIR", data.string()}, {"QUARNVALE_DEMO_SECONDS", "0"}};
  options.cwd = game;
  const auto result = run_program(options);
  EXPECT_EQ(result.exit_code, 0) << result.err;
  const std::string log = read_text(data / "demo-game.log");
  EXPECT_NE(log.find("cwd=" + std::filesystem::canonical(game).string() + "\n"), std::string::npos)
      << log;
  EXPECT_NE(log.find("data_dir=" + data.string() + "\n"), std::string::npos) << log;
}

}  // namespace
}  // namespace qv::test
