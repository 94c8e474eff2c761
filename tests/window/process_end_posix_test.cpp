// How the real launcher's process ends when the player closes its window: at once, without the
// exit handlers and static destructors that would run under workers still inside a transfer.
#include <gtest/gtest.h>
#include <httplib.h>

#include <future>

#include "support/child_process.h"
#include "support/temp_dir.h"
#include "support/test_gate.h"
#include "support/xvfb.h"

namespace qv {
namespace {

using namespace std::chrono_literals;

TEST(ProcessEnd, ClosingTheWindowEndsTheProcessWithoutItsExitHandlers) {
  // The start-up check is held inside its first request, so a worker is mid-transfer when the
  // window closes. Released before the gate goes, so that the gate's thread can end.
  test::TestGate gate;
  std::promise<void> release;
  std::shared_future<void> released = release.get_future().share();
  gate.handle("GET", "/launcher", [released](const httplib::Request&, httplib::Response& response) {
    released.wait();
    response.status = 404;
  });
  struct Release {
    std::promise<void>& release;
    ~Release() { release.set_value(); }
  } release_at_end{release};

  test::Xvfb x;
  test::TempDir data;
  test::ChildOptions options;
  options.argv = {QV_LAUNCHER_EXE};
  options.env = x.env();
  options.env["LIBGL_ALWAYS_SOFTWARE"] = "1";
  options.env["QUARNVALE_GATE_URL"] = gate.url();
  options.env["QUARNVALE_LAUNCHER_DIR"] = data.path().string();
  options.env["LD_PRELOAD"] = QV_EXIT_PROBE;
  options.env["QV_EXIT_PROBE_FILE"] = (data / "exit-handlers-ran").string();
  options.stderr_file = data / "stderr";
  test::ChildProcess launcher(options);

  const auto window = x.find_window("Quarnvale", 20s);
  ASSERT_TRUE(window) << test::read_text(data / "stderr");
  const test::RunResult closed = x.run(
      {"python3", std::string(QV_SOURCE_DIR) + "/tests/window/fixtures/close_window.py", *window});
  ASSERT_EQ(closed.exit_code, 0) << closed.err;

  EXPECT_EQ(launcher.wait(30s), 0) << test::read_text(data / "stderr");
  EXPECT_FALSE(std::filesystem::exists(data / "exit-handlers-ran"));
  EXPECT_EQ(test::read_text(data / "stderr"), "");
}

}  // namespace
}  // namespace qv
