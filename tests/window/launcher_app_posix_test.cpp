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

}  // namespace
}  // namespace qv
