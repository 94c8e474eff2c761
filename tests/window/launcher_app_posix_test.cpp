// The window with the Linux opener: an "xdg-open" that is not on PATH fails the sign-in at once.
#include <gtest/gtest.h>

#include "launcher_app_fixture.h"
#include "support/scoped_env.h"

namespace qv {
namespace {

using test::LauncherAppTest;

TEST_F(LauncherAppTest, ConnectDiscardsTheReplacedWorkersReports) {
  test::ScopedEnv no_browser("PATH", dir.path().string());
  replace_worker_and_send_a_late_report(states::SignedOut{});
}

// The first click's worker reports at once, so the second click of a double click lands on the
// button of the next screen (Cancel, or Retry once the opener has failed); it must not act there.
TEST_F(LauncherAppTest, ADoubleClickOnConnectActsOnce) {
  test::ScopedEnv no_browser("PATH", dir.path().string());
  post(1, states::SignedOut{});
  click(test::BUTTON);
  ASSERT_EQ(app.generation, 2u);
  post(2, states::SigningIn{});
  frame(test::BUTTON);
  frame(test::BUTTON, true);
  frame(test::BUTTON);
  EXPECT_EQ(app.generation, 2u);
  wait_for_workers();
}

}  // namespace
}  // namespace qv
