#pragma once
// The launcher's start: environment, data root, identity, hand-over, then the window.
#include "gate/error.h"

namespace qv {

// Returns once the window has closed, or with the error that stopped the start. Does not return
// after handing over to the installed launcher. Main thread only.
[[nodiscard]] Result<void> launcher_main();

}  // namespace qv
