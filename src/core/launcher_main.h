#pragma once
// The launcher's start: environment, data root, identity, hand-over, then the window.
#include <functional>

#include "core/shared_data.h"
#include "gate/error.h"

namespace qv {

// Opens the window over the shared data and returns when it has closed, or with the icon's or
// the GUI shell's error. The window layer supplies it, so that core never depends on window.
using WindowRunner = std::function<Result<void>(SharedDataRef shared)>;

// Returns once the window has closed, or with the error that stopped the start. Does not return
// after handing over to the installed launcher. Main thread only.
[[nodiscard]] Result<void> launcher_main(const WindowRunner& run_window);

}  // namespace qv
