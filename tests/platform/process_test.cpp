#include "platform/process.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <thread>

#include "platform/os_string.h"
#include "support/child_process.h"
#include "support/scoped_env.h"
#include "support/stand_in.h"
#include "support/temp_dir.h"

namespace qv::platform {
namespace {

using test::read_text;
using test::Reaper;
using test::TempDir;
using test::write_text;

// Children are this test program itself, running one of the disabled tests below, so the same
// tests run wherever the program is built.
Process spawn_self(const std::string& test, SpawnOptions options = {}) {
  options.program = current_exe().value();
  options.arguments.insert(options.arguments.begin(),
                           {"--gtest_also_run_disabled_tests", "--gtest_filter=Process." + test});
  auto process = spawn(options);
  if (!process) throw std::runtime_error(process.error().message);
  return std::move(*process);
}

// Run only as a child: ends with 7.
TEST(Process, DISABLED_ExitWith7) { std::exit(7); }

// Run only as a child: ends with 3 once the file QV_TEST_GO names exists, or after about five
// seconds on its own.
TEST(Process, DISABLED_ExitWith3WhenTold) {
  const char* go = std::getenv("QV_TEST_GO");
  for (int i = 0; i < 500 && go && !std::filesystem::exists(go); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  std::exit(3);
}

TEST(Process, WaitGivesTheExitCodeAndPollKeepsIt) {
  auto process = spawn_self("DISABLED_ExitWith7");
  Reaper reaper(process.id());
  auto status = process.wait();
  ASSERT_TRUE(status) << status.error().message;
  EXPECT_EQ(*status, 7);
  // Once reaped, the status is remembered rather than asked of a pid that may be reused.
  auto again = process.poll();
  ASSERT_TRUE(again);
  EXPECT_EQ(*again, std::optional<int>(7));
}

TEST(Process, PollDoesNotWaitForARunningChild) {
  TempDir dir;
  const auto go = dir / "go";
  auto process =
      spawn_self("DISABLED_ExitWith3WhenTold", {.environment = {{"QV_TEST_GO", go.string()}}});
  Reaper reaper(process.id());
  auto running = process.poll();
  ASSERT_TRUE(running);
  EXPECT_EQ(*running, std::nullopt);
  write_text(go, "");
  auto status = process.wait();
  ASSERT_TRUE(status);
  EXPECT_EQ(*status, 3);
}

// Run only as a child: writes its directory, its arguments after the test filter and two
// variables to the file QV_TEST_OUT names.
TEST(Process, DISABLED_RecordWhatItGot) {
  std::string text = os_from_path(std::filesystem::current_path()) + "\n";
  const auto arguments = command_line();
  for (std::size_t i = 3; i < arguments.size(); ++i) text += arguments[i] + "|";
  for (const char* name : {"QV_TEST_REPLACED", "QV_TEST_INHERITED"})
    text += std::string("\n") + (std::getenv(name) ? std::getenv(name) : "<unset>");
  write_text(std::getenv("QV_TEST_OUT"), text + "\n");
  std::exit(0);
}

TEST(Process, ChildGetsArgumentsDirectoryAndEnvironment) {
  TempDir dir;
  std::filesystem::create_directories(dir / "work");
  test::ScopedEnv env;
  env.set("QV_TEST_REPLACED", "parent value");
  env.set("QV_TEST_INHERITED", "inherited");
  const auto out = dir / "out.txt";
  auto process = spawn_self(
      "DISABLED_RecordWhatItGot",
      {.arguments = {"two words", "", "$HOME;*", "a\\\"b\\", "Zo\xc3\xab"},
       .working_directory = dir / "work",
       .environment = {{"QV_TEST_REPLACED", "child value"}, {"QV_TEST_OUT", os_from_path(out)}}});
  Reaper reaper(process.id());
  ASSERT_EQ(process.wait().value_or(-1), 0);
  const auto work = os_from_path(std::filesystem::canonical(dir / "work"));
  EXPECT_EQ(read_text(out),
            work + "\ntwo words||$HOME;*|a\\\"b\\|Zo\xc3\xab|\nchild value\ninherited\n");
}

TEST(Process, ARelativeProgramPathIsOursNotTheChildDirectory) {
  TempDir dir;
  std::filesystem::create_directories(dir / "elsewhere");
  test::install_stand_in(dir / "bin" / "tool.exe");
  const auto before = std::filesystem::current_path();
  std::filesystem::current_path(dir.path());
  auto process = spawn({.program = std::filesystem::path("bin") / "tool.exe",
                        .working_directory = dir / "elsewhere"});
  std::filesystem::current_path(before);
  ASSERT_TRUE(process) << process.error().message;
  Reaper reaper(process->id());
  EXPECT_EQ(process->wait().value_or(-1), 0);
  const auto record = test::stand_in_record(dir / "bin");
  ASSERT_TRUE(record);
  EXPECT_EQ(record->working_directory, os_from_path(std::filesystem::canonical(dir / "elsewhere")));
}

TEST(Process, CurrentExeIsThisTestProgram) {
  auto exe = current_exe();
  ASSERT_TRUE(exe) << exe.error().message;
  EXPECT_TRUE(exe->is_absolute());
  EXPECT_EQ(exe->stem(), "platform_tests");
}

// Run only as a child of the test below: prints what command_line() sees.
TEST(Process, DISABLED_PrintCommandLine) {
  for (const auto& argument : command_line()) std::printf("[%s]\n", argument.c_str());
}

TEST(Process, CommandLineKeepsArgumentsAsSent) {
  const auto exe = current_exe().value();
  test::ChildOptions child;
  child.argv = {exe.string(), "--gtest_also_run_disabled_tests",
                "--gtest_filter=Process.DISABLED_PrintCommandLine", " two  words ", ""};
  auto result = test::run_program(child, std::chrono::seconds(30));
  ASSERT_EQ(result.exit_code, 0) << result.err;
  std::erase(result.out, '\r');  // a Windows console stream's line ends
  EXPECT_NE(result.out.find("[" + exe.string() +
                            "]\n[--gtest_also_run_disabled_tests]\n"
                            "[--gtest_filter=Process.DISABLED_PrintCommandLine]\n"
                            "[ two  words ]\n[]\n"),
            std::string::npos)
      << result.out;
}

TEST(Process, ExitProcessFlushesAndEndsWithTheCode) {
  TempDir dir;
  // Where death tests run the whole test again in a new process (Windows), that process would
  // make a folder of its own: it is told the first one's file instead.
  test::ScopedEnv env;
  if (!std::getenv("QV_TEST_EXIT_OUT"))
    env.set("QV_TEST_EXIT_OUT", (dir / "out.txt").string().c_str());
  const std::string out = std::getenv("QV_TEST_EXIT_OUT");
  EXPECT_EXIT(
      {
        std::freopen(out.c_str(), "w", stdout);
        std::printf("unflushed");
        exit_process(5);
      },
      ::testing::ExitedWithCode(5), "");
  EXPECT_EQ(read_text(out), "unflushed");
}

}  // namespace
}  // namespace qv::platform
