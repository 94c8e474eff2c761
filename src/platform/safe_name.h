#pragma once
// Whether a relative name that came from outside (an archive entry, a release's archive name)
// stays below the folder it is joined to, on Windows as on Linux. Pure; any thread.
#include <string_view>

namespace qv::platform {

enum class NameVerdict {
  Safe,
  Empty,
  Absolute,        // "/x", "\x"
  RootPrefix,      // "C:", "C:\x", "\\server\share", "\\?\...", "\\.\device"
  ParentStep,      // a ".." part, split on "/" and "\" (also "..." and ".. ", which Windows trims)
  DataStream,      // "name:stream"
  ReservedDevice,  // CON, PRN, AUX, NUL, COM1-9, LPT1-9 as a part, any case, with any extension
  TrailingDotOrBlank  // a part ending in "." or " ", which Windows drops from plain paths only
};

// Judges `name` (UTF-8 or the system's bytes) by the rules of both systems at once, so that an
// archive that is safe on Linux is the same one that is safe on Windows. "." parts are allowed.
// A part ending in "." or " " is refused: Windows keeps that letter in the extended-length form
// and drops it from plain paths, so the entry would be made under one name and reached under
// another.
[[nodiscard]] NameVerdict judge_relative_name(std::string_view name);
// The reason in the words of the archive reader's errors ("Path is absolute", ...). Pure.
[[nodiscard]] const char* verdict_text(NameVerdict verdict);

}  // namespace qv::platform
