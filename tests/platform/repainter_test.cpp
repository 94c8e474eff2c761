#include "platform/repainter.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace qv::platform {
namespace {

using namespace std::chrono_literals;

TEST(Repainter, WakesTheLoopFromOtherThreadsOnly) {
  Repainter repainter;
  std::atomic<int> wakes = 0;
  repainter.attach([&] { ++wakes; });
  repainter.request_repaint();
  EXPECT_EQ(wakes, 1);
  // The GUI thread asking for a delayed frame must not wake its own loop, or a request made in
  // every frame would turn into frames without end.
  repainter.request_repaint_after(1s);
  EXPECT_EQ(wakes, 1);
  std::thread([&] { repainter.request_repaint_after(10ms); }).join();
  EXPECT_EQ(wakes, 2);
  repainter.detach();
  repainter.request_repaint();
  std::thread([&] { repainter.request_repaint(); }).join();
  EXPECT_EQ(wakes, 2);
}

TEST(Repainter, KeepsTheEarliestDeadlineUntilItHasPassed) {
  Repainter repainter;
  const auto now = Repainter::Clock::now();
  EXPECT_FALSE(repainter.take_deadline(now));
  repainter.request_repaint_after(1s);
  repainter.request_repaint_after(1h);  // later: the earlier one stays
  auto deadline = repainter.take_deadline(now);
  ASSERT_TRUE(deadline);
  EXPECT_LE(*deadline, Repainter::Clock::now() + 1s);
  EXPECT_EQ(repainter.take_deadline(now), deadline);        // not passed yet: still pending
  EXPECT_EQ(repainter.take_deadline(*deadline), deadline);  // passed: served and cleared
  EXPECT_FALSE(repainter.take_deadline(*deadline + 1h));
}

}  // namespace
}  // namespace qv::platform
