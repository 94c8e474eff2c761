/*
 * Wraps one frame's ImGui root window. The constructor opens a padding-free, borderless window
 * over the main viewport, and the destructor closes it, so a UiArea must be made and destroyed
 * within one ImGui frame. Clip rectangles pushed through set_clip_rect are counted so that the
 * destructor can pop them all before End. sense lays an invisible button over a rectangle and
 * drops releases that finish repeated clicks. Drawing goes to the root window's draw list, and
 * pictures go through the toolkit.
 */
#include "platform/ui_area.h"

#include <string>

namespace qv::platform {
namespace {

// ImGui counts the presses of one spot in quick succession (within the double-click time and
// distance) and keeps the count of the last press until the next one.
bool releases_a_repeated_click() {
  const ImGuiIO& io = ImGui::GetIO();
  return io.MouseReleased[ImGuiMouseButton_Left] &&
         io.MouseClickedLastCount[ImGuiMouseButton_Left] > 1;
}

}  // namespace

UiArea::UiArea(GuiToolkit& toolkit) : toolkit_(toolkit) {
  const ImGuiViewport* viewport = ImGui::GetMainViewport();
  ImGui::SetNextWindowPos(viewport->Pos);
  ImGui::SetNextWindowSize(viewport->Size);
  // Begin reads padding and border when it opens the window, so both are pushed just before it and
  // popped right after, which keeps them off any later window.
  ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(0, 0));
  ImGui::PushStyleVar(ImGuiStyleVar_WindowBorderSize, 0.0f);
  ImGui::Begin("##root", nullptr,
               ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoBackground |
                   ImGuiWindowFlags_NoMove | ImGuiWindowFlags_NoSavedSettings |
                   ImGuiWindowFlags_NoBringToFrontOnFocus | ImGuiWindowFlags_NoScrollWithMouse);
  ImGui::PopStyleVar(2);
}

// Clip rectangles belong to this window's draw list, so they are popped before End closes it.
UiArea::~UiArea() {
  while (clip_rects_-- > 0) ImGui::PopClipRect();
  ImGui::End();
}

Rect UiArea::window_rect() const {
  const ImGuiViewport* viewport = ImGui::GetMainViewport();
  return {viewport->Pos,
          ImVec2(viewport->Pos.x + viewport->Size.x, viewport->Pos.y + viewport->Size.y)};
}

void UiArea::set_clip_rect(Rect rect) {
  ImGui::PushClipRect(rect.min, rect.max, false);
  ++clip_rects_;
}

ImDrawList& UiArea::painter() { return *ImGui::GetWindowDrawList(); }

Sense UiArea::sense(Rect rect, std::string_view id) {
  // Moving the cursor first places the button item at rect.min.
  ImGui::SetCursorScreenPos(rect.min);
  // Copied because ImGui needs a NUL-terminated label, and a string_view need not end in one.
  const std::string label(id);
  const ImVec2 size(rect.max.x - rect.min.x, rect.max.y - rect.min.y);
  Sense result;
  // InvisibleButton is true on a release over it; with a press count of 2 (the second press of a
  // double click) the release is dropped.
  result.clicked = ImGui::InvisibleButton(label.c_str(), size) && !releases_a_repeated_click();
  result.hovered = ImGui::IsItemHovered();
  return result;
}

void UiArea::show_hand_cursor() { ImGui::SetMouseCursor(ImGuiMouseCursor_Hand); }

void UiArea::paint_picture(std::string_view address, std::span<const unsigned char> bytes,
                           Rect rect) {
  toolkit_.paint_picture(painter(), address, bytes, rect);
}

}  // namespace qv::platform
