#pragma once
// When a second click counts as the second of a double click, where the system says so.
// Internal to the platform layer.
#include <optional>

namespace qv::platform {

struct DoubleClickRule {
  float seconds = 0;   // from the first press to the second, less than this
  float distance = 0;  // between the two presses, less than this, in the pointer's units
};

// The user's setting where the system has one (Windows); none where the GUI toolkit's own rule
// serves (Linux, whose X11 windows have no such setting). Reads the setting; any thread.
[[nodiscard]] std::optional<DoubleClickRule> system_double_click_rule();

}  // namespace qv::platform
