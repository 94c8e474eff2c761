#include "core/launcher_main.h"

namespace qv {

Result<void> launcher_main(const WindowRunner&) { return {}; }

}  // namespace qv
