#include "core/launcher_main.h"

namespace qv {

Result<void> launcher_main() { return {}; }

}  // namespace qv
