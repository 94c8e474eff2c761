#pragma once
// The user's default web browser.
#include <string_view>

#include "platform/error.h"

namespace qv::platform {

// Asks the desktop's opener to show `address`: on Linux "xdg-open" (found on PATH, run without a
// shell), on Windows the shell's "open" verb, which is never asked about an address that is not
// a web address (web_address.h): that is an IoError at once.
// Blocks until the opener has exited, or for at most a few seconds when it runs the browser in
// the foreground. An opener that cannot be started or exits non-zero is an IoError. Does I/O;
// any thread.
[[nodiscard]] Expected<void, IoError> open_browser(std::string_view address);

}  // namespace qv::platform
