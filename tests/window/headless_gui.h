#pragma once
// An ImGui context without a window or graphics, with the launcher's fonts installed, in which
// tests run frames, move the mouse and read back what was painted.
#include <imgui.h>

#include <functional>
#include <memory>

#include "platform/gui_toolkit.h"
#include "platform/ui_area.h"

namespace qv::test {

class HeadlessGui {
 public:
  HeadlessGui();
  ~HeadlessGui();
  HeadlessGui(const HeadlessGui&) = delete;
  HeadlessGui& operator=(const HeadlessGui&) = delete;

  // Runs one frame of `body` with the pointer at `pointer`, the primary button down or not.
  // Frames are 1/60 s apart unless a pause comes between them.
  void frame(ImVec2 pointer, bool down, const std::function<void(platform::UiArea&)>& body);
  // The next frame comes `seconds` after the last one.
  void pause(float seconds) { next_delta_ = seconds; }
  // Whether the last frame painted a vertex of `colour` inside `region`.
  bool painted(ImU32 colour, platform::Rect region) const;
  ImGuiMouseCursor cursor() const { return ImGui::GetMouseCursor(); }
  platform::GuiToolkit& toolkit() { return *toolkit_; }

 private:
  static constexpr float FRAME_SECONDS = 1.0f / 60.0f;
  ImGuiContext* context_;
  float next_delta_ = FRAME_SECONDS;
  std::unique_ptr<platform::GuiToolkit> toolkit_;
};

}  // namespace qv::test
