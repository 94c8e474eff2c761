/*
 * Builds an ImGui context with a 960 by 540 display and the launcher's fonts, with no window or
 * renderer behind it. frame feeds in pointer input and elapsed time, rebuilds the font atlas when
 * the toolkit reports new glyphs, runs the body inside a root UiArea and renders. painted then
 * scans the vertices of that frame's draw data.
 */
#include "headless_gui.h"

#include <utility>

#include "window/fonts.h"

namespace qv::test {

HeadlessGui::HeadlessGui() : context_(ImGui::CreateContext()) {
  ImGuiIO& io = ImGui::GetIO();
  // No ini file is read or written, so runs do not depend on one another.
  io.IniFilename = nullptr;
  io.DisplaySize = ImVec2(960, 540);
  toolkit_ = std::make_unique<platform::GuiToolkit>(std::make_shared<platform::Repainter>(),
                                                    nullptr, 1.0f);
  install_fonts(*toolkit_);
  unsigned char* pixels = nullptr;
  int width = 0, height = 0;
  io.Fonts->GetTexDataAsRGBA32(&pixels, &width, &height);
  io.Fonts->SetTexID(reinterpret_cast<ImTextureID>(std::intptr_t{1}));
}

HeadlessGui::~HeadlessGui() {
  toolkit_.reset();
  ImGui::DestroyContext(context_);
}

void HeadlessGui::frame(ImVec2 pointer, bool down,
                        const std::function<void(platform::UiArea&)>& body) {
  ImGuiIO& io = ImGui::GetIO();
  io.MousePos = pointer;
  io.MouseDown[0] = down;
  // A pause lasts one frame: the pending delta is used once, then reset to 1/60 s.
  io.DeltaTime = std::exchange(next_delta_, FRAME_SECONDS);
  // As the shell does before every frame.
  if (toolkit_->refresh_fonts()) {
    unsigned char* pixels = nullptr;
    int width = 0, height = 0;
    io.Fonts->GetTexDataAsRGBA32(&pixels, &width, &height);
    io.Fonts->SetTexID(reinterpret_cast<ImTextureID>(std::intptr_t{1}));
  }
  ImGui::NewFrame();
  {
    platform::UiArea root(*toolkit_);
    body(root);
  }
  ImGui::Render();
}

bool HeadlessGui::painted(ImU32 colour, platform::Rect region) const {
  const ImDrawData* data = ImGui::GetDrawData();
  for (int list = 0; list < data->CmdListsCount; ++list) {
    for (const ImDrawVert& vertex : data->CmdLists[list]->VtxBuffer) {
      const bool inside = vertex.pos.x >= region.min.x && vertex.pos.x <= region.max.x &&
                          vertex.pos.y >= region.min.y && vertex.pos.y <= region.max.y;
      // Bounds are inclusive and a single vertex is enough, so a shape that only touches the
      // region's edge counts as painted.
      if (inside && vertex.col == colour) return true;
    }
  }
  return false;
}

}  // namespace qv::test
