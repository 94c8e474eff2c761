#include "platform/process.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <system_error>

#include "support/child_process.h"
#include "support/temp_dir.h"

namespace qv::platform {
namespace {

using test::read_text;
using test::Reaper;
using test::TempDir;
using test::write_text;

Process spawn_shell(const std::string& script, SpawnOptions options = {}) {
  options.program = "sh";
  options.arguments.insert(options.arguments.begin(), {"-c", script, "sh"});
  auto process = spawn(options);
  if (!process) throw std::runtime_error(process.error().message);
  return std::move(*process);
}

TEST(Process, WaitGivesTheExitCodeAndPollKeepsIt) {
  auto process = spawn_shell("exit 7");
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
  // The child ends once told to, or after about five seconds on its own.
  auto process = spawn_shell(
      "i=0; while [ ! -e \"$1\" ] && [ $i -lt 500 ]; do sleep 0.01; i=$((i+1)); done; exit 3",
      {.arguments = {go.string()}});
  Reaper reaper(process.id());
  auto running = process.poll();
  ASSERT_TRUE(running);
  EXPECT_EQ(*running, std::nullopt);
  write_text(go, "");
  auto status = process.wait();
  ASSERT_TRUE(status);
  EXPECT_EQ(*status, 3);
}

TEST(Process, ASignalIsReportedAs128PlusItsNumber) {
  auto process = spawn_shell("kill -9 $$");
  Reaper reaper(process.id());
  auto status = process.wait();
  ASSERT_TRUE(status);
  EXPECT_EQ(*status, 128 + 9);
}

TEST(Process, ChildGetsArgumentsDirectoryAndEnvironment) {
  TempDir dir;
  std::filesystem::create_directories(dir / "work");
  ::setenv("QV_TEST_REPLACED", "parent value", 1);
  ::setenv("QV_TEST_INHERITED", "inherited", 1);
  const auto out = dir / "out.txt";
  auto process = spawn_shell(
      "{ pwd; printf '%s|' \"$@\"; echo; echo \"$QV_TEST_REPLACED\"; echo \"$QV_TEST_INHERITED\"; "
      "} > \"$OUT\"",
      {.arguments = {"two words", "", "$HOME;*"},
       .working_directory = dir / "work",
       .environment = {{"QV_TEST_REPLACED", "child value"}, {"OUT", out.string()}}});
  Reaper reaper(process.id());
  ASSERT_EQ(process.wait().value_or(-1), 0);
  ::unsetenv("QV_TEST_REPLACED");
  ::unsetenv("QV_TEST_INHERITED");
  const auto work = std::filesystem::canonical(dir / "work").string();
  EXPECT_EQ(read_text(out), work + "\ntwo words||$HOME;*|\nchild value\ninherited\n");
}

TEST(Process, ARelativeProgramPathIsOursNotTheChildDirectory) {
  TempDir dir;
  std::filesystem::create_directories(dir / "elsewhere");
  write_text(dir / "bin" / "tool", "#!/bin/sh\nexit 4\n");
  std::filesystem::permissions(dir / "bin" / "tool", std::filesystem::perms::owner_all);
  const auto before = std::filesystem::current_path();
  std::filesystem::current_path(dir.path());
  auto process = spawn({.program = "bin/tool", .working_directory = dir / "elsewhere"});
  std::filesystem::current_path(before);
  ASSERT_TRUE(process) << process.error().message;
  Reaper reaper(process->id());
  EXPECT_EQ(process->wait().value_or(-1), 4);
}

TEST(Process, ChildInheritsNoDescriptorButTheStandardOnes) {
  int ends[2];
  ASSERT_EQ(::pipe(ends), 0);  // without close-on-exec, as libraries open their sockets
  auto process = spawn_shell("[ ! -e /dev/fd/$1 ] && [ ! -e /dev/fd/$2 ] && [ -e /dev/fd/2 ]",
                             {.arguments = {std::to_string(ends[0]), std::to_string(ends[1])}});
  Reaper reaper(process.id());
  const auto status = process.wait();
  ::close(ends[0]);
  ::close(ends[1]);
  EXPECT_EQ(status.value_or(-1), 0);
}

TEST(Process, SpawnFailuresAreReported) {
  TempDir dir;
  write_text(dir / "not-executable", "#!/bin/sh\n");
  struct Case {
    SpawnOptions options;
    int error;
  };
  const Case cases[] = {
      {{.program = dir / "missing"}, ENOENT},
      {{.program = "qv-no-such-program-on-path"}, ENOENT},
      {{.program = dir / "not-executable"}, EACCES},
      {{.program = "/bin/true", .working_directory = dir / "no-such-dir"}, ENOENT},
  };
  for (const auto& c : cases) {
    auto process = spawn(c.options);
    ASSERT_FALSE(process) << c.options.program;
    const auto expected = std::error_code(c.error, std::system_category()).message();
    EXPECT_TRUE(process.error().message.starts_with(expected)) << process.error().message;
  }
}

TEST(Process, CurrentExeIsThisTestProgram) {
  auto exe = current_exe();
  ASSERT_TRUE(exe) << exe.error().message;
  EXPECT_TRUE(exe->is_absolute());
  EXPECT_EQ(exe->filename(), "platform_tests");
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
  const auto result = test::run_program(child, std::chrono::seconds(30));
  ASSERT_EQ(result.exit_code, 0) << result.err;
  EXPECT_NE(result.out.find("[" + exe.string() +
                            "]\n[--gtest_also_run_disabled_tests]\n"
                            "[--gtest_filter=Process.DISABLED_PrintCommandLine]\n"
                            "[ two  words ]\n[]\n"),
            std::string::npos)
      << result.out;
}

TEST(Process, ExitProcessFlushesAndEndsWithTheCode) {
  TempDir dir;
  const auto out = dir / "out.txt";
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
