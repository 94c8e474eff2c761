/*
 * On Linux no system rule is given, so the GUI toolkit's own double-click rule applies.
 */
#include "platform/double_click.h"

namespace qv::platform {

std::optional<DoubleClickRule> system_double_click_rule() { return std::nullopt; }

}  // namespace qv::platform
