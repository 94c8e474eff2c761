// Windows' own GL header stops at OpenGL 1.1; the later constants come from glext.h.
#define GLFW_INCLUDE_GLEXT
#include <GLFW/glfw3.h>
#include <backends/imgui_impl_glfw.h>
#include <backends/imgui_impl_opengl3.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <mutex>
#include <optional>
#include <utility>
#include <vector>

#include "platform/double_click.h"
#include "platform/shell.h"

namespace qv::platform {
namespace {

// GLFW reports errors through a callback; the latest one is what a failed call returns.
std::mutex last_error_mutex;
std::string last_error = "unknown error";

void remember_error(int code, const char* description) {
  std::lock_guard lock(last_error_mutex);
  last_error =
      std::string(description ? description : "unknown") + " (" + std::to_string(code) + ")";
}

ShellError shell_error(const std::string& what) {
  std::lock_guard lock(last_error_mutex);
  return ShellError{{what + ": " + last_error,
                     "ShellError { what: \"" + what + "\", reason: \"" + last_error + "\" }"}};
}

struct GlfwLibrary {
  bool ok = false;
  GlfwLibrary() {
    glfwSetErrorCallback(remember_error);
    ok = glfwInit() == GLFW_TRUE;
  }
  ~GlfwLibrary() {
    if (ok) glfwTerminate();
  }
};

struct NativeWindow {
  GLFWwindow* handle = nullptr;
  ~NativeWindow() {
    if (handle) glfwDestroyWindow(handle);
  }
};

struct ImGuiBackends {
  bool glfw = false;
  bool opengl = false;
  ImGuiBackends() {
    ImGui::CreateContext();
    ImGui::GetIO().IniFilename = nullptr;  // the launcher stores nothing through the shell
    ImGui::GetIO().LogFilename = nullptr;
    // Sensed rectangles take keyboard focus and activation like any ImGui button.
    ImGui::GetIO().ConfigFlags |= ImGuiConfigFlags_NavEnableKeyboard;
    // A double click is told by the system's rule where it has one, so that it is the same
    // gesture here as in the player's other programs.
    if (const std::optional<DoubleClickRule> rule = system_double_click_rule()) {
      ImGui::GetIO().MouseDoubleClickTime = rule->seconds;
      ImGui::GetIO().MouseDoubleClickMaxDist = rule->distance;
    }
  }
  ~ImGuiBackends() {
    if (opengl) ImGui_ImplOpenGL3_Shutdown();
    if (glfw) ImGui_ImplGlfw_Shutdown();
    ImGui::DestroyContext();
  }
};

// The few OpenGL 1.1 functions the shell calls itself, taken from the current context through
// GLFW, as ImGui's backend takes the rest. The program then imports no OpenGL library: GLFW loads
// the system's own by name, after the search for libraries has been limited to the system folder.
struct GlFunctions {
  decltype(&::glGenTextures) GenTextures = nullptr;
  decltype(&::glBindTexture) BindTexture = nullptr;
  decltype(&::glTexParameteri) TexParameteri = nullptr;
  decltype(&::glPixelStorei) PixelStorei = nullptr;
  decltype(&::glTexImage2D) TexImage2D = nullptr;
  decltype(&::glDeleteTextures) DeleteTextures = nullptr;
  decltype(&::glViewport) Viewport = nullptr;
  decltype(&::glClearColor) ClearColor = nullptr;
  decltype(&::glClear) Clear = nullptr;

  // With the context current; false when one of them is missing.
  bool load() {
    return take(GenTextures, "glGenTextures") && take(BindTexture, "glBindTexture") &&
           take(TexParameteri, "glTexParameteri") && take(PixelStorei, "glPixelStorei") &&
           take(TexImage2D, "glTexImage2D") && take(DeleteTextures, "glDeleteTextures") &&
           take(Viewport, "glViewport") && take(ClearColor, "glClearColor") &&
           take(Clear, "glClear");
  }

 private:
  template <class Function>
  static bool take(Function& function, const char* name) {
    function = reinterpret_cast<Function>(glfwGetProcAddress(name));
    return function != nullptr;
  }
};

class GlTextures final : public TextureBackend {
 public:
  explicit GlTextures(const GlFunctions& gl) : gl_(gl) {}
  ImTextureID upload(const RgbaImage& image) override {
    GLuint texture = 0;
    gl_.GenTextures(1, &texture);
    gl_.BindTexture(GL_TEXTURE_2D, texture);
    gl_.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    gl_.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    gl_.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    gl_.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    gl_.PixelStorei(GL_UNPACK_ALIGNMENT, 1);
    gl_.TexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, image.width, image.height, 0, GL_RGBA,
                   GL_UNSIGNED_BYTE, image.pixels.data());
    return reinterpret_cast<ImTextureID>(static_cast<std::intptr_t>(texture));
  }
  void release(ImTextureID texture) override {
    const auto name = static_cast<GLuint>(reinterpret_cast<std::intptr_t>(texture));
    gl_.DeleteTextures(1, &name);
  }

 private:
  const GlFunctions& gl_;
};

void apply_window_hints(const WindowOptions& options) {
  glfwWindowHint(GLFW_CONTEXT_VERSION_MAJOR, 3);
  glfwWindowHint(GLFW_CONTEXT_VERSION_MINOR, 0);
  glfwWindowHint(GLFW_RESIZABLE, options.resizable ? GLFW_TRUE : GLFW_FALSE);
  glfwWindowHintString(GLFW_X11_CLASS_NAME, options.app_id.c_str());
  glfwWindowHintString(GLFW_X11_INSTANCE_NAME, options.app_id.c_str());
}

void set_icon(GLFWwindow* window, const RgbaImage& icon) {
  if (icon.pixels.empty()) return;
  std::vector<unsigned char> pixels(icon.pixels.begin(), icon.pixels.end());
  const GLFWimage image{icon.width, icon.height, pixels.data()};
  glfwSetWindowIcon(window, 1, &image);
}

float pixel_scale(GLFWwindow* window) {
  int width = 0, height = 0, fb_width = 0, fb_height = 0;
  glfwGetWindowSize(window, &width, &height);
  glfwGetFramebufferSize(window, &fb_width, &fb_height);
  return width > 0 ? float(fb_width) / float(width) : 1.0f;
}

void render_frame(GLFWwindow* window, const GlFunctions& gl, GuiToolkit& toolkit,
                  Application& app) {
  if (toolkit.refresh_fonts()) {
    // The atlas was rebuilt with letters the last frames asked for: its texture is made again.
    ImGui_ImplOpenGL3_DestroyFontsTexture();
    (void)ImGui_ImplOpenGL3_CreateFontsTexture();
  }
  ImGui_ImplOpenGL3_NewFrame();
  ImGui_ImplGlfw_NewFrame();
  ImGui::NewFrame();
  {
    UiArea root(toolkit);
    app.update(root);
  }
  ImGui::Render();
  int width = 0, height = 0;
  glfwGetFramebufferSize(window, &width, &height);
  gl.Viewport(0, 0, width, height);
  gl.ClearColor(0.0f, 0.0f, 0.0f, 1.0f);
  gl.Clear(GL_COLOR_BUFFER_BIT);
  ImGui_ImplOpenGL3_RenderDrawData(ImGui::GetDrawData());
  glfwSwapBuffers(window);
}

// Set by the input callbacks below during glfwPollEvents; GUI thread only.
bool input_arrived = false;
// Set by the window callbacks below: the window's size, scale or visible content changed.
bool window_changed = false;
// Set by any thread that asks for a repaint, just before it wakes the GUI thread.
std::atomic<bool> repaint_asked = false;

// Installed before ImGui's backend, which chains to them, so that the loop learns of every
// input event without changing what ImGui receives.
void watch_input(GLFWwindow* window) {
  glfwSetCursorPosCallback(window, [](GLFWwindow*, double, double) { input_arrived = true; });
  glfwSetMouseButtonCallback(window, [](GLFWwindow*, int, int, int) { input_arrived = true; });
  glfwSetScrollCallback(window, [](GLFWwindow*, double, double) { input_arrived = true; });
  glfwSetKeyCallback(window, [](GLFWwindow*, int, int, int, int) { input_arrived = true; });
  glfwSetCharCallback(window, [](GLFWwindow*, unsigned) { input_arrived = true; });
  glfwSetCursorEnterCallback(window, [](GLFWwindow*, int) { input_arrived = true; });
  glfwSetWindowFocusCallback(window, [](GLFWwindow*, int) { input_arrived = true; });
  glfwSetWindowRefreshCallback(window, [](GLFWwindow*) { window_changed = true; });
  glfwSetFramebufferSizeCallback(window, [](GLFWwindow*, int, int) { window_changed = true; });
  glfwSetWindowContentScaleCallback(window,
                                    [](GLFWwindow*, float, float) { window_changed = true; });
  glfwSetWindowIconifyCallback(window, [](GLFWwindow*, int) { window_changed = true; });
  glfwSetWindowMaximizeCallback(window, [](GLFWwindow*, int) { window_changed = true; });
}

// Sleeps until input, a window change, a repaint request or the pending repaint deadline.
// A wait can also end for messages that change nothing here: Wine tracks whether the pointer
// has left the window with a timer that fires every 400 ms while the pointer rests on it, and
// a frame for each of those kept an idle window busy. Such wake-ups go back to sleep.
void wait_for_work(GLFWwindow* window, Repainter& repainter) {
  for (;;) {
    const auto now = Repainter::Clock::now();
    const auto deadline = repainter.take_deadline(now);
    if (deadline && *deadline <= now) return;  // taken: it is served now
    if (deadline) {
      glfwWaitEventsTimeout(std::chrono::duration<double>(*deadline - now).count());
    } else {
      glfwWaitEvents();
    }
    if (input_arrived || std::exchange(window_changed, false) || repaint_asked.exchange(false) ||
        glfwWindowShouldClose(window)) {
      break;
    }
  }
  (void)repainter.take_deadline(Repainter::Clock::now());  // one that has passed is served now
}

// ImGui settles hover and clicks one frame after the input that changed them (a button
// pressed and released within one poll shows as down first, up in the next frame), so after a
// frame that took in new input (also input taken while waiting) one more frame runs.
void run_frames(GLFWwindow* window, const GlFunctions& gl, GuiToolkit& toolkit, Application& app) {
  for (;;) {
    glfwPollEvents();
    const bool fresh_input = std::exchange(input_arrived, false);
    window_changed = false;  // this frame shows the window as it is now
    render_frame(window, gl, toolkit, app);
    if (!fresh_input || glfwWindowShouldClose(window)) return;
  }
}

void run_loop(GLFWwindow* window, const GlFunctions& gl, GuiToolkit& toolkit, Application& app,
              Repainter& repainter) {
  run_frames(window, gl, toolkit, app);
  while (!glfwWindowShouldClose(window)) {
    wait_for_work(window, repainter);
    run_frames(window, gl, toolkit, app);
  }
}

}  // namespace

Expected<void, ShellError> run_shell(std::string_view, const WindowOptions& options,
                                     AppFactory factory) {
  GlfwLibrary glfw;
  if (!glfw.ok) return std::unexpected(shell_error("the windowing system did not start"));
  apply_window_hints(options);
  NativeWindow window{
      glfwCreateWindow(options.width, options.height, options.title.c_str(), nullptr, nullptr)};
  if (!window.handle) return std::unexpected(shell_error("the window could not be created"));
  set_icon(window.handle, options.icon);
  glfwMakeContextCurrent(window.handle);
  glfwSwapInterval(1);
  GlFunctions gl;
  if (!gl.load()) return std::unexpected(shell_error("the graphics could not start"));

  watch_input(window.handle);
  ImGuiBackends backends;
  backends.glfw = ImGui_ImplGlfw_InitForOpenGL(window.handle, true);
  backends.opengl = backends.glfw && ImGui_ImplOpenGL3_Init("#version 130");
  if (!backends.opengl) return std::unexpected(shell_error("the graphics could not start"));

  auto repainter = std::make_shared<Repainter>();
  repainter->attach([] {
    repaint_asked = true;
    glfwPostEmptyEvent();
  });
  GlTextures textures(gl);
  {
    GuiToolkit toolkit(repainter, &textures, pixel_scale(window.handle));
    CreationContext context{toolkit, repainter};
    std::unique_ptr<Application> app = factory(context);
    run_loop(window.handle, gl, toolkit, *app, *repainter);
  }
  // Workers may still ask for repaints; from here on those requests go nowhere.
  repainter->detach();
  return {};
}

}  // namespace qv::platform
