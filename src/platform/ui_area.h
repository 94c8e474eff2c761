#pragma once
// One frame's root UI area: the whole window, with a painter, click sensing and the cursor.
// Made by the shell (or a test) inside an ImGui frame; GUI thread only.
#include <imgui.h>

#include <span>
#include <string_view>

#include "platform/gui_toolkit.h"

namespace qv::platform {

struct Sense {
  bool hovered = false;
  // The primary button released over it, or activated from the keyboard. The release of a click
  // that repeats the one before it (the second of a double click, and any later one of a quick
  // series at one spot) is no click: a double click acts once.
  bool clicked = false;
};

class UiArea {
 public:
  // Opens a full-window root window without decorations or background for this frame.
  explicit UiArea(GuiToolkit& toolkit);
  // Closes it, together with any clip rectangle still set.
  ~UiArea();
  UiArea(const UiArea&) = delete;
  UiArea& operator=(const UiArea&) = delete;

  // The window's whole inner area in logical points.
  [[nodiscard]] Rect window_rect() const;
  // Everything painted afterwards in this frame is clipped to `rect`.
  void set_clip_rect(Rect rect);
  [[nodiscard]] ImDrawList& painter();
  // Takes up `rect` and senses it like a button; `id` tells sensed rectangles apart.
  [[nodiscard]] Sense sense(Rect rect, std::string_view id);
  // The pointer shows a pointing hand for this frame.
  void show_hand_cursor();
  [[nodiscard]] ImFont* font(float size) const { return toolkit_.font(size); }
  void paint_picture(std::string_view address, std::span<const unsigned char> bytes, Rect rect);
  [[nodiscard]] GuiToolkit& toolkit() { return toolkit_; }

 private:
  GuiToolkit& toolkit_;
  int clip_rects_ = 0;
};

}  // namespace qv::platform
