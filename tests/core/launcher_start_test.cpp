#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "core/launcher_identity.h"
#include "core/launcher_main.h"
#include "support/child_process.h"
#include "support/temp_dir.h"

namespace qv {
namespace {

namespace fs = std::filesystem;
using platform::VarProblem;

TEST(GateBaseAddress, UsesTheVariableOnlyWhenItIsUnicode) {
  EXPECT_EQ(gate_base_address(std::string("http://127.0.0.1:9/")), "http://127.0.0.1:9/");
  EXPECT_EQ(gate_base_address(std::string()), "");
  const std::string built_in = gate_base_address(std::unexpected(VarProblem::Absent));
  EXPECT_TRUE(built_in.starts_with("https://")) << built_in;
  EXPECT_EQ(gate_base_address(std::unexpected(VarProblem::NotUnicode)), built_in);
}

TEST(DataRoot, ComesFromTheVariableElseTheLocalDataFolderMadeAbsolute) {
  struct Case {
    std::optional<std::string> launcher_dir;
    std::optional<fs::path> local_data;
    fs::path working_dir;
    std::optional<fs::path> expected;  // none: "no local data directory"
  };
  const Case cases[] = {
      {"/srv/q\xff", "/home/a/.local/share", "/w", "/srv/q\xff"},
      {"", "/home/a/.local/share", "/w", "/w"},
      {"rel", "/home/a/.local/share", "/w", "/w/rel"},
      {"../up/q", std::nullopt, "/w/x", "/w/x/../up/q"},
      {std::nullopt, "/home/a/.local/share", "/w", "/home/a/.local/share/quarnvale"},
      {std::nullopt, "home/.local/share", "/w", "/w/home/.local/share/quarnvale"},
      // No working directory to be had: the root stays as it is.
      {"rel", std::nullopt, "", "rel"},
      {std::nullopt, std::nullopt, "/w", std::nullopt},
  };
  for (const Case& c : cases) {
    auto root = data_root_from(c.launcher_dir, c.local_data, c.working_dir);
    if (c.expected) {
      ASSERT_TRUE(root.has_value());
      EXPECT_EQ(*root, *c.expected);
    } else {
      ASSERT_FALSE(root.has_value());
      EXPECT_EQ(root.error()->debug(), "\"no local data directory\"");
    }
  }
}

TEST(HandOver, OnlyToAnotherExistingEntry) {
  test::TempDir dir;
  test::write_text(dir / "bin" / "quarnvale-launcher.exe", "installed");
  test::write_text(dir / "elsewhere", "running");
  fs::create_symlink(dir / "bin" / "quarnvale-launcher.exe", dir / "link");
  fs::create_directories(dir / "empty" / "bin" / "quarnvale-launcher.exe");
  struct Case {
    fs::path current;
    fs::path installed;
    bool expected;
  };
  const Case cases[] = {
      {dir / "elsewhere", dir / "missing" / "quarnvale-launcher.exe", false},
      {dir / "bin" / "quarnvale-launcher.exe", dir / "bin" / "quarnvale-launcher.exe", false},
      {dir / "link", dir / "bin" / ".." / "bin" / "quarnvale-launcher.exe", false},
      {dir / "elsewhere", dir / "bin" / "quarnvale-launcher.exe", true},
      {dir / "gone", dir / "bin" / "quarnvale-launcher.exe", true},
      {dir / "elsewhere", dir / "empty" / "bin" / "quarnvale-launcher.exe", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.current.string() + " -> " + c.installed.string());
    EXPECT_EQ(must_hand_over({c.current, c.installed, "v0.1.1"}), c.expected);
  }
}

TEST(LauncherIdentity, NamesTheInstalledLauncherAndRemovesTheBackup) {
  test::TempDir dir;
  test::write_text(dir / "bin" / ".quarnvale-launcher.old.exe", "old");
  auto identity = launcher_identity(dir / "bin");
  ASSERT_TRUE(identity.has_value());
  EXPECT_EQ(identity->installed_exe, dir / "bin" / "quarnvale-launcher.exe");
  EXPECT_EQ(identity->version, "v0.1.1");
  EXPECT_TRUE(identity->current_exe.is_absolute());
  EXPECT_FALSE(fs::exists(dir / "bin" / ".quarnvale-launcher.old.exe"));
  // A launcher directory that does not exist is no error.
  EXPECT_TRUE(launcher_identity(dir / "nowhere" / "bin").has_value());
}

struct Outcome {
  int exit_code = -1;
  std::string err;
  std::string handed_over_args;  // what the installed launcher recorded, if it was started
};

// Runs the real executable with no display, so that opening a window would fail loudly. The
// installed launcher it may start is in its process group, so the group is kept until that one
// has recorded its arguments in `args_file` (bounded) and stopped afterwards.
Outcome run_launcher(std::vector<std::string> args, test::EnvChanges env, const fs::path& cwd = {},
                     const fs::path& args_file = {}) {
  test::TempDir out;
  test::ChildOptions options;
  options.argv = std::move(args);
  options.argv.insert(options.argv.begin(), QV_LAUNCHER_EXE);
  options.env = std::move(env);
  options.env.emplace("DISPLAY", std::nullopt);
  options.env.emplace("WAYLAND_DISPLAY", std::nullopt);
  options.cwd = cwd;
  options.stderr_file = out / "stderr";
  Outcome outcome;
  {
    test::ChildProcess child(options);
    outcome.exit_code = child.wait(std::chrono::seconds(30)).value_or(-1);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!args_file.empty() && !fs::exists(args_file) &&
           std::chrono::steady_clock::now() < deadline) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
  }
  outcome.err = test::read_text(out / "stderr");
  if (!args_file.empty()) outcome.handed_over_args = test::read_text(args_file);
  return outcome;
}

// An installed launcher that writes each argument it got in brackets to "args" beside it; the
// rename makes the file appear whole.
void install_recording_launcher(const fs::path& bin) {
  test::write_text(bin / "quarnvale-launcher.exe",
                   "#!/bin/sh\nprintf '[%s]' \"$@\" > \"$(dirname \"$0\")/args.tmp\"\n"
                   "mv \"$(dirname \"$0\")/args.tmp\" \"$(dirname \"$0\")/args\"\n");
  fs::permissions(bin / "quarnvale-launcher.exe", fs::perms::owner_all);
}

TEST(LauncherStart, WithoutAnyDataFolderFails) {
  const test::EnvChanges unset = {{"QUARNVALE_LAUNCHER_DIR", std::nullopt},
                                  {"XDG_DATA_HOME", std::nullopt},
                                  {"HOME", std::nullopt}};
  const test::EnvChanges empty = {
      {"QUARNVALE_LAUNCHER_DIR", std::nullopt}, {"XDG_DATA_HOME", ""}, {"HOME", ""}};
  for (const auto& env : {unset, empty}) {
    const Outcome result = run_launcher({}, env);
    EXPECT_EQ(result.exit_code, 1);
    EXPECT_EQ(result.err, "Error: \"no local data directory\"\n");
  }
}

TEST(LauncherStart, HandsOverToTheInstalledLauncher) {
  test::TempDir dir;
  install_recording_launcher(dir / "bin");
  test::write_text(dir / "bin" / ".quarnvale-launcher.old.exe", "old");
  const Outcome result =
      run_launcher({"one", "two words"}, {{"QUARNVALE_LAUNCHER_DIR", dir.path().string()}}, {},
                   dir / "bin" / "args");
  EXPECT_EQ(result.exit_code, 0);
  EXPECT_EQ(result.err, "");
  EXPECT_EQ(result.handed_over_args, "[one][two words]");
  EXPECT_FALSE(fs::exists(dir / "bin" / ".quarnvale-launcher.old.exe"));
}

TEST(LauncherStart, EmptyDataRootIsTheWorkingDirectory) {
  test::TempDir dir;
  install_recording_launcher(dir / "bin");
  const Outcome result =
      run_launcher({"x"}, {{"QUARNVALE_LAUNCHER_DIR", ""}}, dir.path(), dir / "bin" / "args");
  EXPECT_EQ(result.exit_code, 0);
  EXPECT_EQ(result.handed_over_args, "[x]");
}

// The installed launcher is started by its path under the data root, so the path it was
// started by shows whether the data root was made absolute; a relative XDG_DATA_HOME is passed
// over for HOME's folder.
TEST(LauncherStart, DataRootIsAbsoluteWhateverTheVariablesSay) {
  struct Case {
    test::EnvChanges env;
    fs::path launcher_dir;  // under the working directory
  };
  const Case cases[] = {
      {{{"QUARNVALE_LAUNCHER_DIR", ""}}, ""},
      {{{"QUARNVALE_LAUNCHER_DIR", "rel"}}, "rel"},
      {{{"QUARNVALE_LAUNCHER_DIR", std::nullopt}, {"XDG_DATA_HOME", "xdg"}, {"HOME", "."}},
       fs::path(".local") / "share" / "quarnvale"},
  };
  for (const Case& c : cases) {
    test::TempDir dir;
    const fs::path bin = dir / c.launcher_dir / "bin";
    SCOPED_TRACE(bin.string());
    test::write_text(bin / "quarnvale-launcher.exe",
                     "#!/bin/sh\nprintf '%s' \"$0\" > \"$(dirname \"$0\")/program.tmp\"\n"
                     "mv \"$(dirname \"$0\")/program.tmp\" \"$(dirname \"$0\")/args\"\n");
    fs::permissions(bin / "quarnvale-launcher.exe", fs::perms::owner_all);
    const Outcome result = run_launcher({}, c.env, dir.path(), bin / "args");
    EXPECT_EQ(result.exit_code, 0);
    EXPECT_EQ(fs::path(result.handed_over_args).lexically_normal(),
              (fs::canonical(dir.path()) / c.launcher_dir / "bin" / "quarnvale-launcher.exe")
                  .lexically_normal());
  }
}

TEST(LauncherStart, ADirectoryAsTheInstalledLauncherFailsTheHandOver) {
  test::TempDir dir;
  fs::create_directories(dir / "bin" / "quarnvale-launcher.exe");
  const Outcome result = run_launcher({}, {{"QUARNVALE_LAUNCHER_DIR", dir.path().string()}});
  EXPECT_EQ(result.exit_code, 1);
  EXPECT_TRUE(result.err.starts_with("Error: \"the updated launcher did not start: "))
      << result.err;
  EXPECT_EQ(std::count(result.err.begin(), result.err.end(), '\n'), 1);
}

}  // namespace
}  // namespace qv
