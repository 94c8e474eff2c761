#pragma once
// The window's colours. They are chosen premultiplied (channels already multiplied by alpha);
// ImGui blends straight alpha (SRC_ALPHA, ONE_MINUS_SRC_ALPHA), so each is divided by its alpha
// here: c / a * a + dst * (1 - a) puts exactly the premultiplied colour on screen.
#include <imgui.h>

#include <algorithm>

namespace qv::palette {

constexpr ImU32 from_premultiplied(int r, int g, int b, int a) {
  auto straight = [a](int c) { return a == 0 ? 0 : std::min(255, (c * 255 + a / 2) / a); };
  return IM_COL32(straight(r), straight(g), straight(b), a);
}

inline constexpr ImU32 OFF_WHITE = from_premultiplied(239, 232, 220, 255);
inline constexpr ImU32 ACCENT = from_premultiplied(255, 59, 31, 255);
inline constexpr ImU32 SHADOW = from_premultiplied(0, 0, 0, 160);
inline constexpr ImU32 DARK_TEXT = from_premultiplied(20, 20, 20, 255);
inline constexpr ImU32 BOX_FILL = from_premultiplied(15, 15, 15, 190);
inline constexpr ImU32 DIM_OUTLINE = from_premultiplied(96, 93, 88, 102);
inline constexpr ImU32 DIM_TEXT = from_premultiplied(120, 116, 110, 128);
inline constexpr ImU32 fade_black(int alpha) { return from_premultiplied(0, 0, 0, alpha); }

}  // namespace qv::palette
