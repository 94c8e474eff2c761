#include "window/launcher_app.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>

#include "headless_gui.h"
#include "launcher_app_fixture.h"
#include "support/child_process.h"
#include "support/scoped_env.h"
#include "support/stand_in.h"
#include "support/temp_dir.h"
#include "window/palette.h"

namespace qv {
namespace {

using namespace states;
using test::AWAY;
using test::BUTTON;
using test::LauncherAppTest;
using test::LINK;

TEST_F(LauncherAppTest, AppliesTheLastStateOfTheCurrentGenerationOnly) {
  EXPECT_EQ(app.state, State(Checking{}));
  post(1, Checking{});
  post(1, Ready{"Ada", "1.0"});
  post(0, Failed{"older"});
  post(2, Failed{"newer"});
  frame();
  EXPECT_EQ(app.state, State(Ready{"Ada", "1.0"}));
  frame();  // nothing queued: the state stays
  EXPECT_EQ(app.state, State(Ready{"Ada", "1.0"}));
}

TEST_F(LauncherAppTest, LogoutSignsOutAndDiscardsTheOldGenerationsReports) {
  test::write_text(dir / "session", "token");
  post(1, Ready{"Ada", "1.0"});
  click(LINK);
  EXPECT_EQ(app.state, State(SignedOut{}));
  EXPECT_EQ(app.generation, 2u);
  EXPECT_FALSE(std::filesystem::exists(dir / "session"));
  post(1, Ready{"Ada", "1.0"});  // the stale flow's final report, alone in the queue
  frame();
  EXPECT_EQ(app.state, State(SignedOut{}));
  post(2, UpdateAvailable{"Ada", "1.1"});
  frame();
  EXPECT_EQ(app.state, State(UpdateAvailable{"Ada", "1.1"}));
}

// Each of them replaces whatever worker ran before, so a late report of the replaced one is stale.
// (Connect, whose sign-in needs an opener that fails at once, is with the POSIX cases.)
TEST_F(LauncherAppTest, UpdateAndRetryDiscardTheReplacedWorkersReports) {
  const struct {
    const char* action;
    State before;
  } cases[] = {
      {"Update", UpdateAvailable{"Ada", "1.1"}},
      {"Retry", Failed{"the server answered 500"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.action);
    replace_worker_and_send_a_late_report(c.before);
  }
}

// The update flow reports nothing until it knows the release, and may then wait long for
// another launcher's install; meanwhile the screen must not offer Update again.
TEST_F(LauncherAppTest, UpdateShowsTheDownloadBeforeTheFlowReports) {
  post(1, UpdateAvailable{"Ada", "1.1"});
  frame();
  click(BUTTON);
  EXPECT_EQ(app.generation, 2u);
  EXPECT_EQ(app.state, State(Downloading{"Ada", "1.1", 0, 0}));
  wait_for_workers();
}

TEST_F(LauncherAppTest, CancelSignsOutAlsoWithoutASessionFile) {
  post(1, SigningIn{});
  frame();
  click(BUTTON);
  EXPECT_EQ(app.state, State(SignedOut{}));
  EXPECT_EQ(app.generation, 2u);
}

// An action that changes the screen without a worker (no report will ask for a frame) asks for
// the frame that shows it; frames without a click, hovering included, ask for nothing.
TEST_F(LauncherAppTest, AnActionAsksForTheFrameThatShowsItsOutcome) {
  const struct {
    const char* action;
    State before;
    ImVec2 at;
  } cases[] = {
      {"Play", Ready{"Ada", "1.0"}, BUTTON},
      {"Logout", Ready{"Ada", "1.0"}, LINK},
      {"Cancel", SigningIn{}, BUTTON},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.action);
    post(app.generation, c.before);
    frame();
    frame(c.at);
    frame(c.at, true);
    EXPECT_EQ(context->repaints, 0);
    frame(c.at);  // released: the click
    EXPECT_NE(app.state, c.before);
    EXPECT_EQ(context->repaints, 1);
    context->repaints = 0;
  }
}

TEST_F(LauncherAppTest, LauncherUpdatedIsNeverDrawnAndAFailedRestartShowsFailed) {
  post(1, LauncherUpdated{});
  frame();
  const auto* failed = std::get_if<Failed>(&app.state);
  ASSERT_NE(failed, nullptr);
  EXPECT_TRUE(failed->message.starts_with("the launcher did not restart: ")) << failed->message;
  EXPECT_GT(failed->message.size(), std::string("the launcher did not restart: ").size());
  // The same frame already drew the failure: the message in accent and the Retry button.
  EXPECT_TRUE(gui.painted(palette::ACCENT, {{42, 454}, {724, 498}}));
}

TEST_F(LauncherAppTest, PlayWithoutAGameShowsFailed) {
  post(1, Ready{"Ada", "1.0"});
  click(BUTTON);
  const auto* failed = std::get_if<Failed>(&app.state);
  ASSERT_NE(failed, nullptr);
  EXPECT_TRUE(failed->message.starts_with("the game did not start: ")) << failed->message;
  EXPECT_FALSE(app.game_process);
}

TEST_F(LauncherAppTest, WatchesTheRunningGameAndForgetsItWhenItEnds) {
  test::install_stand_in(dir / "game" / "quarnvale.exe");
  test::ScopedEnv stay("QV_STAND_IN_SECONDS", "60");
  post(1, Ready{"Ada", "1.0"});
  click(BUTTON);
  ASSERT_TRUE(app.game_process);
  const int game = app.game_process->id();
  struct StopGame {  // also when an expectation below fails; only while it is not yet reaped
    LauncherApp& app;
    ~StopGame() {
      if (app.game_process) test::kill_process(app.game_process->id());
    }
  } stop_game{app};

  frame();
  EXPECT_GE(context->delayed, 1);
  EXPECT_EQ(context->last_delay, std::chrono::seconds(1));
  click(BUTTON);  // "Playing" is disabled: nothing new starts
  EXPECT_EQ(app.game_process->id(), game);
  EXPECT_EQ(app.state, State(Ready{"Ada", "1.0"}));

  test::kill_process(game);
  for (int i = 0; i < 500 && app.game_process; ++i) {
    frame();
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  EXPECT_FALSE(app.game_process);
  EXPECT_EQ(app.state, State(Ready{"Ada", "1.0"}));
}

}  // namespace
}  // namespace qv
