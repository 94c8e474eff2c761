#pragma once
// Child processes for tests. Each child leads its own process group (a job object on Windows), and
// the whole group is stopped when the owner goes away, so nothing a test starts outlives it, also
// when it fails.
#include <chrono>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace qv::test {

// Environment changes for a child: a value sets the variable, none removes it.
using EnvChanges = std::map<std::string, std::optional<std::string>>;

struct ChildOptions {
  std::vector<std::string> argv;  // argv[0] is the program; found on PATH when it has no folder
  EnvChanges env;
  std::filesystem::path cwd;          // inherited when empty
  std::filesystem::path stdout_file;  // discarded when empty
  std::filesystem::path stderr_file;  // discarded when empty
};

class ChildProcess {
 public:
  explicit ChildProcess(const ChildOptions& options);
  ~ChildProcess();  // stops the whole group (TERM, then KILL; at once on Windows), reaps the child
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;

  int pid() const { return pid_; }
  // The exit code (128 + signal for a signal; on Windows the process's exit code, an exception
  // code for a crash), or none if it still runs after `timeout`.
  std::optional<int> wait(std::chrono::milliseconds timeout);
  void stop();

 private:
  struct Handles;  // the process and its job where the system hands out handles (Windows)
  int pid_ = -1;
  std::optional<int> status_;
  std::shared_ptr<Handles> handles_;
};

// Kills and reaps a child started by the code under test (known only by its id) if it still runs
// when the test ends, also when the test fails.
class Reaper {
 public:
  explicit Reaper(int pid) : pid_(pid) {}
  ~Reaper();
  Reaper(const Reaper&) = delete;
  Reaper& operator=(const Reaper&) = delete;

 private:
  int pid_;
};

// Ends the process with this id at once if it still runs, without reaping it: for a child that
// the code under test owns and must see end.
void kill_process(int pid);

struct RunResult {
  int exit_code = -1;  // -1 when it had to be stopped after the time-out
  std::string out;
  std::string err;
};

// Runs a program to its end (at most `timeout`), capturing its output streams.
RunResult run_program(ChildOptions options,
                      std::chrono::milliseconds timeout = std::chrono::seconds(60));

}  // namespace qv::test
