#pragma once
// A launcher window over a fresh data root in a headless GUI, for the window tests.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <thread>

#include "headless_gui.h"
#include "support/temp_dir.h"
#include "window/launcher_app.h"

namespace qv::test {

class CountingContext final : public GuiContext {
 public:
  void request_repaint() override { ++repaints; }
  void request_repaint_after(std::chrono::milliseconds delay) override {
    ++delayed;
    last_delay = delay;
  }
  int repaints = 0;
  int delayed = 0;
  std::chrono::milliseconds last_delay{0};
};

inline const ImVec2 AWAY(300, 250);
inline const ImVec2 BUTTON(830, 476);
inline const ImVec2 LINK(850, 80);

// A window over a data root in a fresh directory; nothing is installed, so restarting the
// launcher and starting the game fail unless a test puts something there. No worker is started.
class LauncherAppTest : public testing::Test {
 protected:
  LauncherAppTest()
      : context(std::make_shared<CountingContext>()),
        app(context, std::make_shared<const SharedData>(SharedData{
                         create_gate_client("http://127.0.0.1:9"), dir.path(),
                         LauncherIdentity{dir / "running", dir / "bin" / "quarnvale-launcher.exe",
                                          "v0.1.1"}})) {}

  void post(std::uint64_t generation, State state) {
    ASSERT_FALSE(app.sender.send(WorkerMessage{generation, std::move(state)}));
  }
  void frame(ImVec2 pointer = AWAY, bool down = false) {
    gui.frame(pointer, down, [&](platform::UiArea& root) { update_frame(app, root); });
  }
  // A click a hand's pause after whatever came before, so that two clicks of a test never make
  // a double click.
  void click(ImVec2 at) {
    gui.pause(1.0f);
    frame(at);
    frame(at, true);
    frame(at);
  }
  // Shows `before`, clicks its button, which replaces whatever worker ran before, and expects a
  // late report of the replaced generation to be stale.
  void replace_worker_and_send_a_late_report(State before) {
    const std::uint64_t replaced = app.generation;
    post(replaced, std::move(before));
    frame();
    click(BUTTON);
    EXPECT_EQ(app.generation, replaced + 1);
    post(replaced, states::Ready{"Late", "0.9"});
    frame();
    EXPECT_NE(app.state, State(states::Ready{"Late", "0.9"}));
    wait_for_workers();
  }
  // Waits until every worker this test started has let go of the window's context, which is the
  // last thing a worker does with the window.
  void wait_for_workers() const {
    while (context.use_count() > 2) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }

  test::TempDir dir;
  test::HeadlessGui gui;
  std::shared_ptr<CountingContext> context;
  LauncherApp app;
};

}  // namespace qv::test
