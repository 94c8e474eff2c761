#pragma once
// A start error's one line, brought to the player: on the error stream, and in a message box
// where the process has no error stream (a Windows GUI program started from the desktop or a
// shortcut), so that a launcher that cannot start does not just vanish.
#include <functional>
#include <string_view>

namespace qv::platform {

// Whether the process's standard error leads somewhere: a console, a file, a pipe or a device
// (NUL and /dev/null included, since whoever started the process chose them). Asks the system
// about the handle only; any thread.
[[nodiscard]] bool has_error_stream();

// Shows `text` in a message box titled "Quarnvale" and returns once the player has dismissed it,
// on Windows. On Linux it shows nothing: there is no dialog that every desktop offers, and a
// program started from a desktop entry has its error stream kept in the session's log. Blocks;
// main thread.
void show_error_box(std::string_view text);

// Where report_start_error looks and shows; tests put their own answers in.
struct ErrorOutlets {
  std::function<bool()> has_stream = has_error_stream;
  std::function<void(std::string_view)> show = show_error_box;
};

// Writes `line` and a line break to the standard error stream, and where the process has no
// error stream also shows `line` with `outlets.show`, returning once it has been dismissed.
// Main thread, at the end of a failed start.
void report_start_error(std::string_view line, const ErrorOutlets& outlets = {});

}  // namespace qv::platform
