/*
 * Runs Xvfb as a child whose standard output goes to a file in the object's temp directory, then
 * polls that file for the display number the server writes there. Every helper runs its tool
 * through run, which sets DISPLAY to this display, so the tools reach only this server.
 * Screenshots go through ImageMagick's import and then the platform's image decoder.
 */
#include <stdexcept>
#include <thread>

#include "platform/image_loader.h"
#include "support/xvfb.h"

namespace qv::test {

Screenshot::Pixel Screenshot::at(int x, int y) const {
  // Pixels are 4 bytes each, stored row after row: at width 1280, pixel (2, 1) starts at (1 * 1280
  // + 2) * 4 = 5128, and its fourth byte is not returned.
  const std::size_t i = (std::size_t(y) * width + x) * 4;
  return {rgba[i], rgba[i + 1], rgba[i + 2]};
}

Xvfb::Xvfb(int width, int height) {
  // -displayfd: the server picks a free display and writes its number to our stdout file once
  // it accepts connections, so there is no race over display numbers between parallel tests.
  ChildOptions options;
  options.argv = {
      "Xvfb", "-displayfd", "1", "-nolisten",
      "tcp",  "-screen",    "0", std::to_string(width) + "x" + std::to_string(height) + "x24"};
  options.stdout_file = dir_ / "display";
  server_ = std::make_unique<ChildProcess>(options);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (std::chrono::steady_clock::now() < deadline) {
    const std::string text = read_text(dir_ / "display");
    // Only a text that holds a newline is used, since the number is complete only once its line
    // ends.
    if (text != "<missing>" && text.find('\n') != std::string::npos) {
      display_ = ":" + text.substr(0, text.find('\n'));
      return;
    }
    // The 20 ms wait also paces the polling; if the server has exited, the loop ends early and the
    // constructor throws.
    if (server_->wait(std::chrono::milliseconds(20))) break;  // the server died
  }
  throw std::runtime_error("Xvfb did not start");
}

Xvfb::~Xvfb() { server_->stop(); }

RunResult Xvfb::run(std::vector<std::string> argv) const {
  ChildOptions options;
  options.argv = std::move(argv);
  options.env = env();
  return run_program(std::move(options), std::chrono::seconds(20));
}

void Xvfb::click(const std::string& window, int x, int y) const {
  (void)run({"xdotool", "windowfocus", "--sync", window});
  (void)run({"xdotool", "mousemove", "--window", window, "--sync", std::to_string(x),
             std::to_string(y), "click", "1"});
}

std::optional<std::string> Xvfb::find_window(const std::string& title,
                                             std::chrono::milliseconds timeout) const {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  // A do-while, so one search runs even with a zero timeout; the anchored pattern asks for the
  // whole title, and only the first of several ids is returned.
  do {
    RunResult found = run({"xdotool", "search", "--onlyvisible", "--name", "^" + title + "$"});
    if (found.exit_code == 0 && !found.out.empty())
      return found.out.substr(0, found.out.find('\n'));
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  } while (std::chrono::steady_clock::now() < deadline);
  return std::nullopt;
}

Screenshot Xvfb::screenshot(const std::filesystem::path& keep_as) const {
  const std::filesystem::path file = keep_as.empty() ? dir_ / "screen.png" : keep_as;
  const RunResult taken = run({"import", "-window", "root", "png:" + file.string()});
  if (taken.exit_code != 0) throw std::runtime_error("import failed: " + taken.err);
  const std::string bytes = read_text(file);
  auto image =
      platform::decode_image({reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size()});
  if (!image) throw std::runtime_error("screenshot unreadable: " + image.error().message);
  return Screenshot{image->width, image->height, std::move(image->pixels)};
}

}  // namespace qv::test
