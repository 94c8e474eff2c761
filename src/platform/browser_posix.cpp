#include "platform/browser.h"

#include <string>

#include "platform/process.h"

namespace qv::platform {
namespace {

constexpr const char* kOpener = "xdg-open";

IoError opener_error(const std::string& why) {
  IoError error;
  error.message = "the browser could not be opened: " + why;
  error.detail = "BrowserError { opener: \"" + std::string(kOpener) + "\", reason: \"" + why + "\" }";
  return error;
}

}  // namespace

Expected<void, IoError> open_browser(std::string_view address) {
  // One argument, no shell: nothing in the address can change what runs.
  auto opener = spawn(SpawnOptions{.program = kOpener, .arguments = {std::string(address)}});
  if (!opener) return std::unexpected(opener_error(opener.error().message));
  auto status = opener->wait();
  if (!status) return std::unexpected(opener_error(status.error().message));
  if (*status != 0) {
    return std::unexpected(opener_error(std::string(kOpener) + " exited with " + std::to_string(*status)));
  }
  return {};
}

}  // namespace qv::platform
