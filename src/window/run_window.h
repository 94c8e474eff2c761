#pragma once
// Opens the launcher's one window and runs it until it closes. Main thread only.
#include "core/shared_data.h"
#include "gate/error.h"

namespace qv {

// Decodes the icon, fills in the window options and runs the GUI shell with the application
// factory. Returns the icon's or the shell's error.
[[nodiscard]] Result<void> run_window(SharedDataRef shared);

}  // namespace qv
