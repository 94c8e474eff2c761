#include <windows.h>

#include <algorithm>

#include "platform/double_click.h"

namespace qv::platform {

// Windows takes a second press as a double click inside a rectangle of the given width and
// height centred on the first; the toolkit measures a distance, so the circle that fits in that
// rectangle stands for it.
std::optional<DoubleClickRule> system_double_click_rule() {
  const int width = GetSystemMetrics(SM_CXDOUBLECLK);
  const int height = GetSystemMetrics(SM_CYDOUBLECLK);
  return DoubleClickRule{float(GetDoubleClickTime()) / 1000.0f,
                         float(std::min(width, height)) / 2.0f};
}

}  // namespace qv::platform
