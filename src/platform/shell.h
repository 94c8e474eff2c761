#pragma once
// The GUI shell: one native window drawn with OpenGL and Dear ImGui, and its event loop. It calls
// the application's factory once before the first frame and the application every frame; frames
// run on input, on a repaint request and when a requested delay has passed, never continuously.
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "platform/error.h"
#include "platform/gui_toolkit.h"
#include "platform/image_loader.h"
#include "platform/repainter.h"
#include "platform/ui_area.h"

namespace qv::platform {

struct WindowOptions {
  std::string title;
  std::string app_id;  // the X11 class and instance name, or the platform's equivalent
  RgbaImage icon;
  int width = 0;  // inner size in logical points
  int height = 0;
  bool resizable = true;
};

// What the factory gets: the GUI context's toolkit and its repaint requests.
struct CreationContext {
  GuiToolkit& toolkit;
  std::shared_ptr<Repainter> repainter;
};

class Application {
 public:
  virtual ~Application() = default;
  // Paints one frame into `root` and reacts to its input. GUI thread.
  virtual void update(UiArea& root) = 0;
};

using AppFactory = std::move_only_function<std::unique_ptr<Application>(CreationContext&)>;

// Opens the window on the calling thread, calls `factory` once, runs the event loop until the
// window is closed and tears everything down. Returns the window's, the event loop's or the
// graphics' error. `app_name` names the application; the shell stores nothing under it.
// Main thread only.
[[nodiscard]] Expected<void, ShellError> run_shell(std::string_view app_name,
                                                   const WindowOptions& options,
                                                   AppFactory factory);

}  // namespace qv::platform
