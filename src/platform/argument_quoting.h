#pragma once
// Windows command lines: a process receives one text and the C runtime (CommandLineToArgvW alike)
// splits it back into arguments. Pure; any thread.
#include <string>
#include <string_view>

namespace qv::platform {

// Appends `argument` to `line` so that it is split back unchanged: quoted only when it is empty or
// holds a blank, tab, line break or quote, with backslashes doubled only where they come before a
// quote (or the closing quote).
void append_quoted_argument(std::wstring& line, std::wstring_view argument);

}  // namespace qv::platform
