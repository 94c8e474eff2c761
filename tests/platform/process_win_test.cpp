#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/os_string.h"
#include "platform/process.h"
#include "platform/wide.h"
#include "support/child_process.h"
#include "support/scoped_env.h"
#include "support/temp_dir.h"

namespace qv::platform {
namespace {

namespace fs = std::filesystem;
using test::Reaper;
using test::TempDir;
using test::write_text;

// The child program (tests/platform/child) is built beside this test program.
fs::path child_exe() { return current_exe().value().parent_path() / "qv_test_child.exe"; }

// What the child wrote back; see the child's own description.
struct Report {
  std::wstring folder;
  std::wstring value;
  std::wstring handle;
  std::vector<std::wstring> argv;  // as the C runtime split them
  std::vector<std::wstring> line;  // as command_line() gave them
};

Report read_report(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  const std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  std::wstring text(bytes.size() / sizeof(wchar_t), L'\0');
  std::memcpy(text.data(), bytes.data(), text.size() * sizeof(wchar_t));
  std::vector<std::wstring> items;
  for (std::size_t start = 0; start < text.size();) {
    const std::size_t end = text.find(L'\0', start);
    items.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  Report report;
  if (items.size() < 4) return report;
  report.folder = items[0];
  report.value = items[1];
  report.handle = items[2];
  auto bar = std::find(items.begin() + 3, items.end(), L"|");
  report.argv.assign(items.begin() + 3, bar);
  if (bar != items.end()) report.line.assign(bar + 1, items.end());
  return report;
}

// Runs the child to its end with `options` filled in around it; its report.
Report run_child(SpawnOptions options) {
  TempDir dir;
  const fs::path out = dir / "report.bin";
  options.program = child_exe();
  options.environment.emplace_back("QV_CHILD_OUT", os_from_path(out));
  auto process = spawn(options);
  if (!process) {
    ADD_FAILURE() << process.error().message;
    return {};
  }
  Reaper reaper(process->id());
  EXPECT_EQ(process->wait().value_or(-1), 0);
  return read_report(out);
}

TEST(ProcessWin, EveryArgumentArrivesUnchanged) {
  const std::vector<std::vector<std::string>> cases = {
      {"plain"},
      {"two words", "tab\there"},
      {""},
      {"", "", "last"},
      {"say \"hi\"", "\"", "\"\""},
      {"trailing\\", "trailing blank\\", "C:\\Program Files\\Quarnvale\\"},
      {"\\\\server\\share\\", "a\\\\b", "a\\\\\"b", "\\\""},
      {"line\nbreak", "vertical\vtab"},
      {"Zo\xc3\xab", "\xe6\x97\xa5\xe6\x9c\xac", "\xf0\x9f\x8e\xae"},  // Zoë, 日本, a game pad
      {"--data=%PATH%", "a&b|c^d<e>f", "*?"},
  };
  for (const auto& arguments : cases) {
    std::vector<std::wstring> expected;
    for (const auto& argument : arguments) expected.push_back(wide_from_utf8(argument));
    const Report report = run_child({.arguments = arguments});
    EXPECT_EQ(report.argv, expected) << testing::PrintToString(arguments);
    EXPECT_EQ(report.line, expected) << testing::PrintToString(arguments);
  }
}

TEST(ProcessWin, ChildGetsFolderEnvironmentAndExitCode) {
  TempDir dir;
  // A user folder like C:\Users\Zoë Smith: blanks and letters outside ASCII.
  const fs::path folder = dir / fs::path(u8"Zo\u00eb Smith") / "game";
  fs::create_directories(folder);
  const fs::path out = dir / "report.bin";
  const fs::path go = dir / "go";
  test::ScopedEnv env("QV_CHILD_VALUE", "the launcher's");
  // Windows names are not case-sensitive: the replacement must not leave the old value beside it.
  auto process = spawn({.program = child_exe(),
                        .working_directory = folder,
                        .environment = {{"qv_child_value", "the game's \xc3\xab"},
                                        {"QV_CHILD_OUT", os_from_path(out)},
                                        {"QV_CHILD_WAIT_FOR", os_from_path(go)},
                                        {"QV_CHILD_EXIT", "7"}}});
  ASSERT_TRUE(process) << process.error().message;
  Reaper reaper(process->id());
  auto running = process->poll();
  ASSERT_TRUE(running) << running.error().message;
  EXPECT_EQ(*running, std::nullopt);
  write_text(go, "");
  EXPECT_EQ(process->wait().value_or(-1), 7);
  EXPECT_EQ(process->poll().value_or(std::nullopt), std::optional<int>(7));
  const Report report = read_report(out);
  EXPECT_TRUE(fs::equivalent(report.folder, folder)) << utf8_from_wide(report.folder);
  EXPECT_EQ(report.value, L"the game's \u00eb");
}

TEST(ProcessWin, ChildInheritsTheStandardHandlesAndNoOther) {
  TempDir dir;
  const fs::path out = dir / "report.bin";
  const fs::path stdout_file = dir / "stdout.txt";
  // Handles that libraries leave inheritable, such as this one, must not reach the game.
  SECURITY_ATTRIBUTES inheritable{sizeof inheritable, nullptr, TRUE};
  const HANDLE event = CreateEventW(&inheritable, TRUE, FALSE, nullptr);
  ASSERT_NE(event, nullptr);
  const auto number = std::to_string(reinterpret_cast<std::uintptr_t>(event));
  const Report report = run_child(
      {.environment = {{"QV_CHILD_HANDLE", number}, {"QV_CHILD_OUT", os_from_path(out)}}});
  CloseHandle(event);
  EXPECT_EQ(report.handle, L"closed");

  // The child's output goes where ours goes: a file put in place of our standard output.
  const HANDLE file = CreateFileW(stdout_file.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                                  CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(file, INVALID_HANDLE_VALUE);
  const HANDLE ours = GetStdHandle(STD_OUTPUT_HANDLE);
  SetStdHandle(STD_OUTPUT_HANDLE, file);
  auto process = spawn({.program = child_exe(), .environment = {{"QV_CHILD_EXIT_PROCESS", "5"}}});
  SetStdHandle(STD_OUTPUT_HANDLE, ours);
  CloseHandle(file);
  ASSERT_TRUE(process) << process.error().message;
  Reaper reaper(process->id());
  // exit_process ends with its code, after the C runtime's buffer has been written out.
  EXPECT_EQ(process->wait().value_or(-1), 5);
  EXPECT_EQ(test::read_text(stdout_file), "unflushed");
}

TEST(ProcessWin, DroppingTheProcessLeavesTheChildRunning) {
  TempDir dir;
  const fs::path go = dir / "go";
  int id = -1;
  {
    auto process =
        spawn({.program = child_exe(),
               .environment = {{"QV_CHILD_WAIT_FOR", os_from_path(go)}, {"QV_CHILD_EXIT", "4"}}});
    ASSERT_TRUE(process) << process.error().message;
    id = process->id();
  }
  Reaper reaper(id);
  const HANDLE child =
      OpenProcess(SYNCHRONIZE | PROCESS_QUERY_LIMITED_INFORMATION, FALSE, static_cast<DWORD>(id));
  ASSERT_NE(child, nullptr);
  EXPECT_EQ(WaitForSingleObject(child, 0), static_cast<DWORD>(WAIT_TIMEOUT));
  write_text(go, "");
  // Bounded only so that a broken child cannot hold the run; it ends as soon as "go" exists.
  EXPECT_EQ(WaitForSingleObject(child, 60000), WAIT_OBJECT_0);
  DWORD code = 0;
  EXPECT_TRUE(GetExitCodeProcess(child, &code));
  EXPECT_EQ(code, 4u);
  CloseHandle(child);
}

// What the self-update does to the running launcher: rename it over a stale backup, move the new
// one into its place and start that; the old image cannot be removed until it has ended.
TEST(ProcessWin, TheRunningExecutableIsRenamedAndReplaced) {
  TempDir dir;
  const fs::path bin = dir / fs::path(u8"Zo\u00eb Smith") / "bin";
  fs::create_directories(bin);
  const fs::path installed = bin / "quarnvale-launcher.exe";
  const fs::path backup = bin / ".quarnvale-launcher.old.exe";
  const fs::path go = dir / "go";
  fs::copy_file(child_exe(), installed);
  fs::copy_file(child_exe(), bin / "new.exe");
  write_text(backup, "stale backup");
  auto running =
      spawn({.program = installed,
             .environment = {{"QV_CHILD_WAIT_FOR", os_from_path(go)}, {"QV_CHILD_EXIT", "3"}}});
  ASSERT_TRUE(running) << running.error().message;
  Reaper reaper(running->id());

  std::error_code ec;
  fs::rename(installed, backup, ec);
  EXPECT_FALSE(ec) << ec.message();
  fs::rename(bin / "new.exe", installed, ec);
  EXPECT_FALSE(ec) << ec.message();
  EXPECT_FALSE(fs::remove(backup, ec));
  EXPECT_TRUE(ec) << "the running image was removed";

  auto replaced = spawn({.program = installed, .environment = {{"QV_CHILD_EXIT", "6"}}});
  ASSERT_TRUE(replaced) << replaced.error().message;
  Reaper replaced_reaper(replaced->id());
  EXPECT_EQ(replaced->wait().value_or(-1), 6);

  write_text(go, "");
  EXPECT_EQ(running->wait().value_or(-1), 3);
  EXPECT_TRUE(fs::remove(backup, ec)) << ec.message();
}

TEST(ProcessWin, StartFailuresNameWhatIsMissing) {
  TempDir dir;
  struct Case {
    SpawnOptions options;
    fs::path named;
  };
  const Case cases[] = {
      {{.program = dir / "missing.exe"}, dir / "missing.exe"},
      {{.program = "qv-no-such-program-on-path"}, "qv-no-such-program-on-path"},
      {{.program = child_exe(), .working_directory = dir / "no-such-folder"},
       dir / "no-such-folder"},
  };
  for (const Case& c : cases) {
    auto process = spawn(c.options);
    ASSERT_FALSE(process) << os_from_path(c.options.program);
    EXPECT_TRUE(process.error().message.ends_with(": " + os_from_path(c.named)))
        << process.error().message;
  }
}

TEST(ProcessWin, CurrentExeIsThisTestProgram) {
  auto exe = current_exe();
  ASSERT_TRUE(exe) << exe.error().message;
  EXPECT_TRUE(exe->is_absolute());
  EXPECT_EQ(exe->filename(), "platform_tests.exe");
  EXPECT_TRUE(fs::is_regular_file(*exe));
}

}  // namespace
}  // namespace qv::platform
