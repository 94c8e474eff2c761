#pragma once
// Child processes and the running process itself.
#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/error.h"

namespace qv::platform {

// A started child. Dropping it only closes the launcher's handles: the child runs on.
class Process {
 public:
  Process(Process&& other) noexcept;
  Process& operator=(Process&& other) noexcept;
  Process(const Process&) = delete;
  Process& operator=(const Process&) = delete;
  ~Process();

  // Without waiting: none while the child runs, its exit status once it has ended.
  [[nodiscard]] Expected<std::optional<int>, IoError> poll();
  // Blocks until the child has ended and gives its exit status.
  [[nodiscard]] Expected<int, IoError> wait();
  int id() const { return pid_; }

 private:
  friend Expected<Process, IoError> spawn(const struct SpawnOptions&);
  explicit Process(int pid) : pid_(pid) {}
  int pid_ = -1;
  bool reaped_ = false;
};

struct SpawnOptions {
  std::filesystem::path program;
  std::vector<std::string> arguments;  // without the program name
  // Inherited when absent.
  std::optional<std::filesystem::path> working_directory;
  // Set in (or replaced in) the inherited environment.
  std::vector<std::pair<std::string, std::string>> environment;
};

// Starts the program directly, without a shell; a program name without "/" is looked up on PATH.
// Standard handles are inherited.
[[nodiscard]] Expected<Process, IoError> spawn(const SpawnOptions& options);
// The path of the running executable.
[[nodiscard]] Expected<std::filesystem::path, IoError> current_exe();
// This process's command-line arguments, the program name first.
std::vector<std::string> command_line();
// Ends the process at once with `code`, without running destructors of other threads.
[[noreturn]] void exit_process(int code);

}  // namespace qv::platform
