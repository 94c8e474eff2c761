#pragma once
// A private X server (Xvfb) for tests that open real windows: started on a free display chosen by
// the server itself, listening on no TCP port, and stopped with everything in its process group
// when the object goes away.
#include <chrono>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "support/child_process.h"
#include "support/temp_dir.h"

namespace qv::test {

struct Screenshot {
  int width = 0;
  int height = 0;
  std::vector<unsigned char> rgba;  // rows from the top, 4 bytes per pixel
  struct Pixel {
    int r, g, b;
  };
  Pixel at(int x, int y) const;
};

class Xvfb {
 public:
  // Starts the server with one screen of `width` by `height` at 24 bits; throws when it does not
  // report its display within a few seconds.
  explicit Xvfb(int width = 1280, int height = 800);
  ~Xvfb();
  Xvfb(const Xvfb&) = delete;
  Xvfb& operator=(const Xvfb&) = delete;

  const std::string& display() const { return display_; }  // e.g. ":12"
  // DISPLAY pointing at this server, for a child's environment.
  EnvChanges env() const { return {{"DISPLAY", display_}}; }

  // The id of a mapped window whose title is exactly `title`, waiting at most `timeout`.
  std::optional<std::string> find_window(const std::string& title,
                                         std::chrono::milliseconds timeout) const;
  // The whole screen, taken with ImageMagick's `import -window root`; also kept as a PNG file at
  // `keep_as` when given, so a failing test leaves its evidence.
  Screenshot screenshot(const std::filesystem::path& keep_as = {}) const;
  // Gives `window` the keyboard focus (there is no window manager to do it), then moves the
  // pointer to (x, y) in the window and clicks the primary button there.
  void click(const std::string& window, int x, int y) const;
  // Runs a tool (xdotool, xprop, xwininfo...) against this display; its standard output.
  RunResult run(std::vector<std::string> argv) const;

 private:
  TempDir dir_;
  std::unique_ptr<ChildProcess> server_;
  std::string display_;
};

}  // namespace qv::test
