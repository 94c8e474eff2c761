#include <chrono>
#include <string>
#include <system_error>
#include <thread>

#include "platform/browser.h"
#include "platform/process.h"

namespace qv::platform {
namespace {

constexpr const char* kOpener = "xdg-open";

// Desktop openers hand the address to the browser and exit at once. Without one, xdg-open runs
// the browser itself and returns only when the browser quits; an opener still running after
// this long is taken to be that browser, started.
constexpr auto kReportWindow = std::chrono::seconds(3);

IoError opener_error(const std::string& why) {
  IoError error;
  error.message = "the browser could not be opened: " + why;
  error.detail =
      "BrowserError { opener: \"" + std::string(kOpener) + "\", reason: \"" + why + "\" }";
  return error;
}

// Waits for the opener in the background, so that it leaves no zombie behind when it ends.
void reap_later(Process opener) {
  try {
    std::thread([opener = std::move(opener)]() mutable { (void)opener.wait(); }).detach();
  } catch (const std::system_error&) {
    // Without a thread the ended opener stays a zombie until the launcher exits; harmless.
  }
}

}  // namespace

Expected<void, IoError> open_browser(std::string_view address) {
  // One argument, no shell: nothing in the address can change what runs.
  auto opener = spawn(SpawnOptions{.program = kOpener, .arguments = {std::string(address)}});
  if (!opener) return std::unexpected(opener_error(opener.error().message));
  const auto deadline = std::chrono::steady_clock::now() + kReportWindow;
  for (;;) {
    auto status = opener->poll();
    if (!status) return std::unexpected(opener_error(status.error().message));
    if (*status) {
      if (**status == 0) return {};
      return std::unexpected(
          opener_error(std::string(kOpener) + " exited with " + std::to_string(**status)));
    }
    if (std::chrono::steady_clock::now() >= deadline) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  reap_later(std::move(*opener));
  return {};
}

}  // namespace qv::platform
