#pragma once
// What the workers may do with the GUI: ask it to paint a frame soon. Safe from any thread.
#include <chrono>
#include <memory>

namespace qv {

class GuiContext {
 public:
  virtual ~GuiContext() = default;
  // A frame runs soon.
  virtual void request_repaint() = 0;
  // A frame runs after `delay` at the latest.
  virtual void request_repaint_after(std::chrono::milliseconds delay) = 0;
};

using GuiContextRef = std::shared_ptr<GuiContext>;

}  // namespace qv
