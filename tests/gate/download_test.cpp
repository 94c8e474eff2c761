#include "gate/download.h"

#include <gtest/gtest.h>
#include <httplib.h>

#include <condition_variable>
#include <functional>
#include <future>
#include <mutex>
#include <string>
#include <vector>

#include "platform/crypto.h"
#include "support/pattern.h"
#include "support/temp_dir.h"
#include "support/test_gate.h"

namespace qv {
namespace {

using test::answer;
using test::pattern;
using test::Reply;
using test::TempDir;
using test::TestGate;

constexpr const char* kGameArchive = "/release/archive?target=windows-x86_64";
constexpr const char* kLauncherArchive = "/launcher/archive?target=windows-x86_64";

std::string digest_of(const std::string& bytes) {
  std::string hex;
  hex_lower(platform::sha256(std::as_bytes(std::span(bytes.data(), bytes.size()))), hex);
  return hex;
}

Release release_for(const std::string& body) {
  return Release{"1.0", "game.zip", body.size(), digest_of(body)};
}

// One download into a fresh data root, with every progress value it reported.
struct DownloadRun {
  TempDir root;
  std::vector<std::uint64_t> progress;
  Result<void> result;
  std::string file;

  DownloadRun(const GateClient& gate, bool game, const Release& release) {
    auto target = create_download_file(root.path(), release.archive);
    if (!target) {
      result = fail(std::move(target.error()));
      return;
    }
    const ProgressCallback record = [this](std::uint64_t n) { progress.push_back(n); };
    result = game ? download_release(gate, "tok", release, target->file, record)
                  : download_launcher(gate, release, target->file, record);
    EXPECT_TRUE(target->file.close());
    file = test::read_text(target->path);
  }
  std::string error() const { return result ? "ok" : result.error()->display(); }
};

TEST(HexLower, WritesTwoLowercaseDigitsPerByte) {
  std::string out = "x";
  const unsigned char bytes[] = {0x00, 0x0f, 0xa0, 0xff};
  hex_lower(bytes, out);
  hex_lower({}, out);
  EXPECT_EQ(out, "x000fa0ff");
}

TEST(Download, StreamsBothArchivesWithGrowingProgress) {
  const std::string body = pattern(300 * 1024 + 17);
  for (const bool game : {true, false}) {
    TestGate server;
    server.reply("GET", game ? kGameArchive : kLauncherArchive, answer(200, body, [](Reply& r) {
                   r.content_type = "application/octet-stream";
                   r.chunk_delay = std::chrono::milliseconds(1);
                 }));
    DownloadRun run(create_gate_client(server.url()), game, release_for(body));
    ASSERT_TRUE(run.result) << run.error();
    EXPECT_EQ(run.file, body);
    ASSERT_GT(run.progress.size(), 1u);
    for (std::size_t i = 1; i < run.progress.size(); ++i)
      EXPECT_LT(run.progress[i - 1], run.progress[i]);
    EXPECT_EQ(run.progress.back(), body.size());
    const auto authorization = server.requests().at(0).header("Authorization");
    EXPECT_EQ(authorization, game ? std::optional<std::string>("Bearer tok") : std::nullopt);
  }
}

TEST(Download, AcceptsAnEmptyBodyOnlyForAnEmptyRelease) {
  TestGate server;
  server.reply("GET", kGameArchive, answer(200, ""));
  DownloadRun run(create_gate_client(server.url()), true, release_for(""));
  ASSERT_TRUE(run.result) << run.error();
  EXPECT_TRUE(run.progress.empty());
  EXPECT_EQ(run.file, "");
}

TEST(Download, RefusesBytesThatDoNotMatchTheRelease) {
  const std::string body = pattern(100 * 1024);
  const Release right = release_for(body);
  std::string upper = right.sha256;
  for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  const struct {
    std::string served;
    Release release;
  } cases[] = {
      {body + "extra", right},
      // Far more than the release's size: the download stops once the size would be passed.
      {body + pattern(8 * 1024 * 1024), right},
      {body.substr(0, body.size() - 1), right},
      {body, Release{"1.0", "game.zip", body.size(), upper}},
      {body, Release{"1.0", "game.zip", body.size(), " " + right.sha256}},
      {body, Release{"1.0", "game.zip", body.size(), right.sha256 + " "}},
      {body, Release{"1.0", "game.zip", body.size(), digest_of(body + "x")}},
      // The right bytes and digest under a size one off: the size is checked on its own.
      {body, Release{"1.0", "game.zip", body.size() + 1, right.sha256}},
      {body, Release{"1.0", "game.zip", body.size() - 1, right.sha256}},
  };
  for (const auto& c : cases) {
    TestGate server;
    server.reply("GET", kGameArchive, answer(200, c.served));
    DownloadRun run(create_gate_client(server.url()), true, c.release);
    EXPECT_EQ(run.error(), "the download is corrupt");
    // What came is written up to the release's size, and nothing is removed afterwards.
    const std::size_t kept = std::min<std::size_t>(c.served.size(), c.release.size);
    EXPECT_LE(run.file.size(), kept);
    EXPECT_EQ(run.file, c.served.substr(0, run.file.size()));
    EXPECT_EQ(run.progress.back(), run.file.size());
    if (c.served.size() <= c.release.size) {
      EXPECT_EQ(run.file, c.served);
    }
  }
}

// A gate's slow tail after the release's bytes: one byte at a time, for minutes, until the
// connection closes or the test stops it. Any thread.
class SlowTail {
 public:
  static constexpr std::size_t kBytes = 3000;  // at one byte per 100 ms: five minutes

  // Waits a moment, then sends one byte; false once the connection refuses it or the tail is
  // stopped.
  bool send_next(httplib::DataSink& sink) {
    std::unique_lock lock(mutex_);
    if (changed_.wait_for(lock, std::chrono::milliseconds(100), [&] { return stopped_; })) {
      return false;
    }
    lock.unlock();
    const bool written = sink.write("x", 1);
    lock.lock();
    if (written) {
      ++sent_;
    } else {
      closed_ = true;
      changed_.notify_all();
    }
    return written;
  }
  void stop() {
    std::lock_guard lock(mutex_);
    stopped_ = true;
    changed_.notify_all();
  }
  // Whether the gate saw the connection closed before the tail was stopped; the wait only bounds
  // a broken road.
  bool await_closed() {
    std::unique_lock lock(mutex_);
    changed_.wait_for(lock, std::chrono::seconds(60), [&] { return closed_ || stopped_; });
    return closed_;
  }
  std::size_t sent() const {
    std::lock_guard lock(mutex_);
    return sent_;
  }

 private:
  mutable std::mutex mutex_;
  std::condition_variable changed_;
  bool stopped_ = false;
  bool closed_ = false;
  std::size_t sent_ = 0;
};

// The first byte past the release's size is refused, and the refusal ends the transfer then:
// the download must not wait for a tail that a hostile gate could make last for ever.
TEST(Download, EndsTheTransferAtTheFirstRefusedPiece) {
  const std::string body = pattern(64 * 1024);
  SlowTail tail;
  TestGate server;
  server.handle("GET", "/release/archive",
                [&body, &tail](const httplib::Request&, httplib::Response& response) {
                  response.set_content_provider(
                      body.size() + SlowTail::kBytes, "application/octet-stream",
                      [&body, &tail](std::size_t offset, std::size_t, httplib::DataSink& sink) {
                        if (offset < body.size())
                          return sink.write(body.data() + offset, body.size() - offset);
                        return tail.send_next(sink);
                      });
                });
  // Ends the tail before the gate stops, whatever the test's outcome.
  struct StopTail {
    SlowTail& tail;
    ~StopTail() { tail.stop(); }
  } stop_tail{tail};

  auto running = std::async(std::launch::async, [&] {
    return DownloadRun(create_gate_client(server.url()), true, release_for(body)).error();
  });
  if (running.wait_for(std::chrono::seconds(60)) != std::future_status::ready) {
    ADD_FAILURE() << "the download was still reading the tail after a minute";
    tail.stop();
  }
  EXPECT_EQ(running.get(), "the download is corrupt");
  // The gate saw the connection closed before it had sent the tail.
  EXPECT_TRUE(tail.await_closed());
  EXPECT_LT(tail.sent(), SlowTail::kBytes);
}

TEST(Download, TurnsStatusesIntoMessagesWithoutWriting) {
  const struct {
    bool game;
    int status;
    std::string message;
  } cases[] = {
      {true, 404, "no release is published yet"},
      {false, 404, "no release is published yet"},
      {true, 401, "the server answered 401"},
      {false, 500, "the server answered 500"},
  };
  for (const auto& c : cases) {
    TestGate server;
    server.reply("GET", c.game ? kGameArchive : kLauncherArchive,
                 answer(c.status, "not an archive"));
    DownloadRun run(create_gate_client(server.url()), c.game, release_for("x"));
    EXPECT_EQ(run.error(), c.message);
    EXPECT_EQ(run.file, "");
    EXPECT_TRUE(run.progress.empty());
  }
}

TEST(Download, IsOfflineOnlyWhenNoResponseCame) {
  int port = 0;
  {
    TestGate closed;
    port = closed.port();
  }
  DownloadRun refused(create_gate_client("http://127.0.0.1:" + std::to_string(port)), true,
                      release_for("x"));
  ASSERT_FALSE(refused.result);
  EXPECT_TRUE(is_offline(*refused.result.error()));
  EXPECT_EQ(refused.file, "");  // the file stays behind, empty

  const std::string body = pattern(200 * 1024);
  TestGate server;
  server.reply("GET", kLauncherArchive,
               answer(200, body, [](Reply& r) { r.cut_after = 70 * 1024; }));
  DownloadRun cut(create_gate_client(server.url()), false, release_for(body));
  ASSERT_FALSE(cut.result);
  EXPECT_TRUE(is<platform::HttpError>(*cut.result.error())) << cut.error();
  EXPECT_EQ(cut.file, body.substr(0, cut.file.size()));
  EXPECT_EQ(cut.progress.empty() ? 0 : cut.progress.back(), cut.file.size());
}

TEST(Download, PassesOnTheFileSystemsErrorWhenAWriteFails) {
  TestGate server;
  server.reply("GET", kGameArchive, answer(200, pattern(1000)));
  auto full = platform::File::create("/dev/full");
  ASSERT_TRUE(full) << full.error().message;
  std::vector<std::uint64_t> progress;
  auto result = download_release(create_gate_client(server.url()), "t", release_for(pattern(1000)),
                                 *full, [&](std::uint64_t n) { progress.push_back(n); });
  ASSERT_FALSE(result);
  EXPECT_TRUE(is<platform::IoError>(*result.error())) << result.error()->display();
  EXPECT_TRUE(progress.empty());
}

TEST(CreateDownloadFile, MakesTheDataRootAndTruncatesTheFile) {
  TempDir temp;
  const auto root = temp / "deep" / "root";
  test::write_text(root / "game.zip", "old bytes");
  test::write_text(root / "sub" / "keep", "");
  for (const char* name : {"game.zip", "sub/game.tar.gz", "./dot.zip"}) {
    auto target = create_download_file(root, name);
    ASSERT_TRUE(target) << name << ": " << target.error()->display();
    EXPECT_EQ(target->path, root / name);
    ASSERT_TRUE(target->file.close());
    EXPECT_EQ(test::read_text(target->path), "") << name;
  }
  auto fresh = create_download_file(temp / "new" / "root", "game.zip");
  ASSERT_TRUE(fresh) << fresh.error()->display();
  EXPECT_TRUE(std::filesystem::is_regular_file(temp / "new" / "root" / "game.zip"));
  auto missing_dir = create_download_file(root, "nowhere/game.zip");
  ASSERT_FALSE(missing_dir);
  EXPECT_TRUE(is<platform::IoError>(*missing_dir.error()));
}

// "session." would be created as itself in the extended-length form and reached as "session" by
// the plain paths of other programs (and by Wine even in that form).
TEST(CreateDownloadFile, RefusesNamesThatLeaveTheDataRootOrThatWindowsChanges) {
  TempDir temp;
  const auto root = temp / "root";
  for (const char* name : {"", "/evil.zip", "../evil.zip", "sub/../../evil.zip", "..", "a/..",
                           "//host/share.zip", "session.", "game.zip ", "sub./game.zip"}) {
    auto target = create_download_file(root, name);
    ASSERT_FALSE(target) << name;
    EXPECT_TRUE(is<MessageError>(*target.error())) << name;
    EXPECT_NE(target.error()->display().find("is not a plain file name"), std::string::npos);
  }
  EXPECT_FALSE(std::filesystem::exists(root));  // refused before anything was created
}

}  // namespace
}  // namespace qv
