#pragma once
// What the Windows browser opener hands to the shell.
#include <string_view>

namespace qv::platform {

// Whether `address` starts with "http://" or "https://", the scheme in any case. The shell's
// "open" verb runs a path as a program and hands another scheme (file:, javascript:) to its
// handler, so only these may reach it. Pure.
[[nodiscard]] bool is_web_address(std::string_view address);

}  // namespace qv::platform
