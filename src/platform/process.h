#pragma once
// Child processes and the running process itself.
#include <filesystem>
#include <memory>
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

  // Without waiting (no I/O beyond the system call): none while the child runs, its exit status
  // once it has ended (128 + the signal number when a signal ended it). Any thread, one at a time.
  [[nodiscard]] Expected<std::optional<int>, IoError> poll();
  // Blocks until the child has ended and gives its exit status, as poll does.
  [[nodiscard]] Expected<int, IoError> wait();
  // The child's process id; -1 for a moved-from Process. No I/O.
  int id() const;

 private:
  struct Impl;  // the OS's own handle of the child, kept by each OS's sibling file
  friend Expected<Process, IoError> spawn(const struct SpawnOptions&);
  explicit Process(std::unique_ptr<Impl> impl);
  std::unique_ptr<Impl> impl_;
};

struct SpawnOptions {
  std::filesystem::path program{};
  std::vector<std::string> arguments{};  // without the program name
  // Inherited when absent.
  std::optional<std::filesystem::path> working_directory{};
  // Set in (or replaced in) the inherited environment.
  std::vector<std::pair<std::string, std::string>> environment{};
};

// Starts the program directly, without a shell; a program name without a directory part is looked
// up on PATH. Each argument arrives as given (blanks, quotes, empty texts, non-ASCII letters).
// Standard handles are inherited, no other descriptor or handle is. A program that
// cannot be started (missing, not executable) is an error here. Any thread.
[[nodiscard]] Expected<Process, IoError> spawn(const SpawnOptions& options);
// The path of the running executable, as the system reports it, at any length. Any thread.
[[nodiscard]] Expected<std::filesystem::path, IoError> current_exe();
// This process's command-line arguments as they were sent, the program name first, as OS strings
// (see os_string.h). Empty if the system does not tell. Any thread.
[[nodiscard]] std::vector<std::string> command_line();
// Flushes stdio and ends the process at once with `code`, running no destructors or exit
// handlers, since detached worker threads may still be running. Any thread.
[[noreturn]] void exit_process(int code);

}  // namespace qv::platform
