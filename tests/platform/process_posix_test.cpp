// What only POSIX systems have: signals, descriptors, errno values, shell scripts as programs.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <system_error>

#include "platform/process.h"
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
  // sh -c takes the script, then "sh" as $0, so the caller's arguments become $1, $2 and so on.
  options.arguments.insert(options.arguments.begin(), {"-c", script, "sh"});
  auto process = spawn(options);
  // Throwing lets callers receive a Process directly; a failed spawn ends the test with the
  // spawn's message.
  if (!process) throw std::runtime_error(process.error().message);
  return std::move(*process);
}

TEST(Process, ASignalIsReportedAs128PlusItsNumber) {
  // $$ is the shell's own pid, so the shell kills itself with signal 9 and wait reports 128 + 9 =
  // 137.
  auto process = spawn_shell("kill -9 $$");
  Reaper reaper(process.id());
  auto status = process.wait();
  ASSERT_TRUE(status);
  EXPECT_EQ(*status, 128 + 9);
}

TEST(Process, ChildInheritsNoDescriptorButTheStandardOnes) {
  int ends[2];
  ASSERT_EQ(::pipe(ends), 0);  // without close-on-exec, as libraries open their sockets
  // The script exits with 0 only if neither pipe end is open in the child while descriptor 2 still
  // is.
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
  // A missing working directory gives ENOENT even though the program itself exists.
  const Case cases[] = {
      {{.program = dir / "missing"}, ENOENT},
      {{.program = "qv-no-such-program-on-path"}, ENOENT},
      {{.program = dir / "not-executable"}, EACCES},
      {{.program = "/bin/true", .working_directory = dir / "no-such-dir"}, ENOENT},
  };
  for (const auto& c : cases) {
    auto process = spawn(c.options);
    ASSERT_FALSE(process) << c.options.program;
    // The expected text is the system's message for that errno; spawn's message must start with
    // it, and anything may follow.
    const auto expected = std::error_code(c.error, std::system_category()).message();
    EXPECT_TRUE(process.error().message.starts_with(expected)) << process.error().message;
  }
}

}  // namespace
}  // namespace qv::platform
