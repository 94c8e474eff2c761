/*
 * Tests FileLock as a lock shared between holders. acquire waits for the lock, while try_acquire
 * reports a taken lock as a false inner value rather than as an error. Ending the holder frees the
 * lock, whether the holder is destroyed in this process or its process is killed. The
 * cross-process case reruns this test binary as a child that runs only the disabled holder case,
 * and the two sides coordinate through environment variables and a marker file.
 */
#include "platform/file_lock.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <thread>

#include "platform/os_string.h"
#include "platform/process.h"
#include "support/child_process.h"
#include "support/temp_dir.h"

namespace qv::platform {
namespace {

using namespace std::chrono_literals;
using test::TempDir;

// Whether the lock at `path` is free, asked again and again for up to `patience`.
bool becomes_free(const std::filesystem::path& path, std::chrono::milliseconds patience) {
  // With zero patience the deadline has already passed after the first try, so the lock is asked
  // for exactly once.
  const auto deadline = std::chrono::steady_clock::now() + patience;
  for (;;) {
    auto lock = FileLock::try_acquire(path);
    if (lock && *lock) return true;
    if (std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(20ms);
  }
}

TEST(FileLock, KeepsOutEveryOtherHolderInTheProcessUntilLetGo) {
  TempDir dir;
  const auto path = dir / "lock";
  auto first = FileLock::acquire(path);
  ASSERT_TRUE(first) << first.error().message;
  auto second = FileLock::try_acquire(path);
  ASSERT_TRUE(second) << second.error().message;
  EXPECT_FALSE(*second);

  std::atomic<bool> waiter_holds = false;
  std::thread waiter([&] {
    auto lock = FileLock::acquire(path);
    waiter_holds = lock.has_value();
  });
  // Gives the waiter time to reach acquire and block; had it got in, waiter_holds would already be
  // true.
  std::this_thread::sleep_for(200ms);
  EXPECT_FALSE(waiter_holds) << "the waiter got in beside the holder";
  { const FileLock released = std::move(*first); }
  waiter.join();
  EXPECT_TRUE(waiter_holds);
  EXPECT_TRUE(becomes_free(path, 0ms)) << "the waiter let go when it ended";
}

TEST(FileLock, MissingFolderIsAnErrorNamingThePath) {
  TempDir dir;
  auto lock = FileLock::acquire(dir / "missing" / "lock");
  ASSERT_FALSE(lock);
  EXPECT_NE(lock.error().message.find("lock"), std::string::npos) << lock.error().message;
}

// Run only as a child: holds the lock of the file QV_TEST_LOCK names, says so by creating the
// file QV_TEST_HELD names, and keeps it for a minute unless it is killed.
TEST(FileLock, DISABLED_HoldForAMinute) {
  auto lock = FileLock::acquire(path_from_os(std::getenv("QV_TEST_LOCK")));
  // If it cannot lock, it exits without creating the marker, so the parent's wait below runs out.
  if (!lock) std::exit(2);
  FILE* held = std::fopen(std::getenv("QV_TEST_HELD"), "w");
  if (held) std::fclose(held);
  std::this_thread::sleep_for(60s);
  std::exit(0);
}

TEST(FileLock, IsRespectedAcrossProcessesAndGoesWithAKilledHolder) {
  TempDir dir;
  const auto path = dir / "lock";
  test::ChildOptions options;
  options.argv = {os_from_path(current_exe().value()), "--gtest_also_run_disabled_tests",
                  "--gtest_filter=FileLock.DISABLED_HoldForAMinute"};
  options.env = {{"QV_TEST_LOCK", os_from_path(path)},
                 {"QV_TEST_HELD", os_from_path(dir / "held")}};
  test::ChildProcess holder(options);
  // Up to 3000 waits of 10 ms, about 30 seconds, for the child to start and take the lock.
  for (int i = 0; i < 3000 && !std::filesystem::exists(dir / "held"); ++i) {
    std::this_thread::sleep_for(10ms);
  }
  ASSERT_TRUE(std::filesystem::exists(dir / "held")) << "the child never took the lock";

  auto while_held = FileLock::try_acquire(path);
  ASSERT_TRUE(while_held) << while_held.error().message;
  EXPECT_FALSE(*while_held);

  holder.stop();  // killed: it lets go of nothing itself
  EXPECT_TRUE(becomes_free(path, 30s)) << "the system let go of the killed holder's lock";
}

}  // namespace
}  // namespace qv::platform
