// Sign-in flows with the Linux opener: a stub "xdg-open" first on PATH plays the browser, and the
// session file's POSIX mode is checked.
#include <gtest/gtest.h>
#include <httplib.h>
#include <sys/stat.h>

#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "flows_fixture.h"

namespace qv {
namespace {

namespace fs = std::filesystem;
using namespace test::flows;

// Puts a stub `xdg-open` first on PATH for the life of the object.
class BrowserStub {
 public:
  BrowserStub(const fs::path& dir, const std::string& body) : old_path_(std::getenv("PATH")) {
    test::write_text(dir / "xdg-open", "#!/bin/sh\n" + body + "\n");
    fs::permissions(dir / "xdg-open", fs::perms::owner_all);
    setenv("PATH", (dir.string() + ":" + old_path_).c_str(), 1);
  }
  ~BrowserStub() { setenv("PATH", old_path_.c_str(), 1); }

 private:
  std::string old_path_;
};

TEST(SignInFlow, FailsWithoutFallbackWhenTheBrowserCannotOpen) {
  Fixture f;
  f.go_offline();
  f.session("tok");
  f.installed("1.0");
  BrowserStub stub(f.dir / "stub", "exit 1");
  Recorder recorder;
  sign_in_worker(f.shared, recorder.reporter());
  const std::vector<std::string> lines = recorder.lines();
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0], "SigningIn");
  EXPECT_TRUE(lines[1].starts_with("Failed(")) << lines[1];
  EXPECT_NE(lines[1], OFFLINE_FAILED_LINE);
  EXPECT_EQ(test::read_text(f.root / "session"), "tok");
}

// The browser's part, played by the test: read the address the stub was given and come back to
// the loopback callback with a grant and the state value.
std::thread browser_returns(const fs::path& address_file) {
  return std::thread([address_file] {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!fs::exists(address_file) && std::chrono::steady_clock::now() < deadline) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    if (!fs::exists(address_file)) {
      ADD_FAILURE() << "the browser was never opened";
      return;
    }
    const std::string address = test::read_text(address_file);
    httplib::Request login;
    httplib::detail::parse_query_text(address.substr(address.find('?') + 1), login.params);
    httplib::Client callback("127.0.0.1", std::stoi(login.get_param_value("port")));
    callback.set_read_timeout(20);
    EXPECT_TRUE(callback.Get("/?grant=g1&state=" + login.get_param_value("state")));
  });
}

TEST(SignInFlow, StoresTheTokenThenChecksUnderOneReporter) {
  Fixture f;
  f.gate.reply("POST", "/session", json_reply(R"({"token":"fresh"})"));
  f.no_launcher_release();
  f.account();
  f.game("2.0");
  const fs::path address = f.dir / "address";
  // Written aside and renamed, so the browser never reads half an address.
  BrowserStub stub(f.dir / "stub", "printf '%s' \"$1\" > '" + address.string() + ".part' && mv '" +
                                       address.string() + ".part' '" + address.string() + "'");
  std::thread browser = browser_returns(address);
  Recorder recorder;
  sign_in_worker(f.shared, recorder.reporter());
  browser.join();
  expect_lines({"SigningIn", "Checking", "UpdateAvailable(Ann, 2.0)"}, recorder.lines());
  EXPECT_EQ(test::read_text(f.root / "session"), "fresh");
  struct stat info {};
  ASSERT_EQ(::stat((f.root / "session").c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0600u);
}

}  // namespace
}  // namespace qv
