/*
 * Checks how a background worker hands its States to the window. report_state stamps each State
 * with a generation, pushes it onto the worker queue and then asks the GuiContext for a repaint.
 * spawn_worker runs a flow on a detached thread, and run_flow turns an escaping exception into a
 * Failed state. Through the receiver, the tests check message order, the generations, the repaint
 * count, and that the queue disconnects once every sender is gone. Afterwards the worker holds no
 * reference to the context or the shared data.
 */
#include "core/worker.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <stdexcept>
#include <thread>
#include <vector>

#include "core/flows.h"
#include "support/closed_port.h"
#include "support/temp_dir.h"

namespace qv {
namespace {

// Both kinds of repaint request add to a single atomic count, because the worker thread increments
// it while the test thread reads it.
class CountingContext final : public GuiContext {
 public:
  void request_repaint() override { ++repaints; }
  void request_repaint_after(std::chrono::milliseconds) override { ++repaints; }
  std::atomic<int> repaints{0};
};

// Messages come out in the order they were sent, each with generation 7. After the second one the
// queue reports Empty rather than Disconnected, because the sender is still alive.
TEST(ReportState, SendsStampedThenAsksForARepaint) {
  auto [sender, receiver] = make_worker_queue();
  CountingContext context;
  report_state(sender, 7, context, states::Failed{"boom"});
  report_state(sender, 7, context, states::Checking{});

  auto first = receiver.try_receive();
  ASSERT_TRUE(first.has_value());
  EXPECT_EQ(first->generation, 7u);
  EXPECT_EQ(first->state, State(states::Failed{"boom"}));
  auto second = receiver.try_receive();
  ASSERT_TRUE(second.has_value());
  EXPECT_EQ(second->state, State(states::Checking{}));
  EXPECT_EQ(receiver.try_receive().error(), WorkerReceiver::Empty::Empty);
  EXPECT_EQ(context.repaints, 2);
}

// The receiver is dropped before anything is sent, so the State cannot be delivered, yet the
// repaint request still happens once.
TEST(ReportState, StillAsksForARepaintWhenTheWindowIsGone) {
  auto queue = make_worker_queue();
  WorkerSender sender = std::move(queue.first);
  { WorkerReceiver gone = std::move(queue.second); }
  CountingContext context;
  report_state(sender, 1, context, states::Ready{"Ann", "1.0"});
  EXPECT_EQ(context.repaints, 1);
}

// A detached worker posts its flow's States under its generation, then lets go of its sending
// end, so the queue disconnects once the window's own sender is gone too.
TEST(WorkerThread, RunsItsFlowDetachedAndReleasesTheQueue) {
  test::TempDir dir;
  const test::ClosedPort closed_port;
  const std::string closed = closed_port.url();
  // The gate client points at a port that refuses connections, so the retry flow fails at once
  // with the offline message.
  auto shared = std::make_shared<const SharedData>(SharedData{
      create_gate_client(closed), dir / "root", {dir / "a", dir / "root" / "bin" / "b", "v0.1.1"}});
  auto context = std::make_shared<CountingContext>();
  auto [sender, receiver] = make_worker_queue();
  // The test drops its own sender right after spawning. The worker's copy inside WorkerStart then
  // holds the queue open alone, so Disconnected means the worker has finished and let go of it.
  spawn_worker(retry_thread, WorkerStart{sender, context, shared, 4});
  { WorkerSender window_end = std::move(sender); }

  std::vector<WorkerMessage> received;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  // Polls every 5 ms, draining messages until Disconnected. If the 30 s deadline passes first, the
  // test fails.
  for (;;) {
    auto message = receiver.try_receive();
    if (message) {
      received.push_back(std::move(*message));
    } else if (message.error() == WorkerReceiver::Empty::Disconnected) {
      break;
    } else {
      ASSERT_LT(std::chrono::steady_clock::now(), deadline) << "the worker never finished";
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
  }
  // The retry flow sends exactly two States: Checking, then Failed with OFFLINE_FAILED, both under
  // generation 4.
  ASSERT_EQ(received.size(), 2u);
  EXPECT_EQ(received[0].generation, 4u);
  EXPECT_EQ(received[0].state, State(states::Checking{}));
  EXPECT_EQ(received[1].generation, 4u);
  EXPECT_EQ(received[1].state, State(states::Failed{std::string(OFFLINE_FAILED)}));
  EXPECT_EQ(context->repaints, 2);
}

// An exception that escapes a flow would end the process with nothing on the screen; the worker
// posts it as the flow's outcome and still lets go of what it holds.
TEST(WorkerThread, AFlowThatThrowsEndsInFailed) {
  test::TempDir dir;
  auto shared = std::make_shared<const SharedData>(SharedData{
      create_gate_client("http://127.0.0.1:9"), dir / "root", {dir / "a", dir / "b", "v0.1.1"}});
  auto context = std::make_shared<CountingContext>();
  auto [sender, receiver] = make_worker_queue();
  const WorkerFlow throwing = [](const SharedData&, const StateReporter& report) {
    report(states::Checking{});
    throw std::runtime_error("the disk went away");
  };
  // run_flow runs the flow on this thread, so by the time it returns, every message has been
  // queued.
  run_flow(WorkerStart{sender, context, shared, 3}, throwing);

  auto first = receiver.try_receive();
  ASSERT_TRUE(first.has_value());
  EXPECT_EQ(first->state, State(states::Checking{}));
  auto last = receiver.try_receive();
  ASSERT_TRUE(last.has_value());
  EXPECT_EQ(last->generation, 3u);
  EXPECT_EQ(last->state, State(states::Failed{"the disk went away"}));
  // A use count of 1 on both pointers shows that run_flow dropped its copies even though the flow
  // threw.
  EXPECT_EQ(context.use_count(), 1);
  EXPECT_EQ(shared.use_count(), 1);
}

}  // namespace
}  // namespace qv
