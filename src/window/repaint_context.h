#pragma once
// The GUI context that workers hold: repaint requests forwarded to the GUI shell. Any thread.
#include <memory>

#include "core/gui_context.h"
#include "platform/repainter.h"

namespace qv {

class RepaintContext final : public GuiContext {
 public:
  explicit RepaintContext(std::shared_ptr<platform::Repainter> repainter)
      : repainter_(std::move(repainter)) {}
  void request_repaint() override { repainter_->request_repaint(); }
  void request_repaint_after(std::chrono::milliseconds delay) override {
    repainter_->request_repaint_after(delay);
  }

 private:
  std::shared_ptr<platform::Repainter> repainter_;
};

}  // namespace qv
