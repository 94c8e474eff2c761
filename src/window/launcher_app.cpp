#include "window/run_window.h"

namespace qv {

Result<void> run_window(SharedDataRef) { return {}; }

}  // namespace qv
