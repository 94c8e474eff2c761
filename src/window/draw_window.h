#pragma once
// Painting the launcher's one screen for a frame and sensing its clicks. GUI thread only.
#include <cstdint>
#include <optional>

#include "core/state.h"
#include "platform/ui_area.h"
#include "window/action.h"

namespace qv {

// Paints the whole window for `state` (`game_running` while the started game runs) and returns
// what the player clicked in this frame: the button's action before the link's.
[[nodiscard]] std::optional<Action> draw_window(platform::UiArea& ui, const State& state,
                                                bool game_running);

// Darkens `rect` with black running linearly from alpha `top` at its top edge to `bottom` at its
// bottom edge: one untextured four-vertex mesh.
void paint_vertical_fade(platform::UiArea& ui, platform::Rect rect, std::uint8_t top,
                         std::uint8_t bottom);

}  // namespace qv
