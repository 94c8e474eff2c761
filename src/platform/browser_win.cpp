#include <windows.h>
// After windows.h, which it needs.
#include <objbase.h>
#include <shellapi.h>

#include <string>

#include "platform/browser.h"
#include "platform/wide.h"

namespace qv::platform {
namespace {

IoError opener_error(const std::string& why) {
  IoError error;
  error.message = "the browser could not be opened: " + why;
  error.detail = "BrowserError { opener: \"ShellExecuteW\", reason: \"" + why + "\" }";
  return error;
}

// "open" on a path or another scheme would start a program or a handler, not the browser.
bool is_web_address(std::string_view address) {
  const auto starts_with = [&](std::string_view scheme) {
    if (address.size() < scheme.size()) return false;
    for (std::size_t i = 0; i < scheme.size(); ++i) {
      const char c = address[i];
      if ((c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c) != scheme[i]) return false;
    }
    return true;
  };
  return starts_with("https://") || starts_with("http://");
}

}  // namespace

Expected<void, IoError> open_browser(std::string_view address) {
  if (!is_web_address(address)) return std::unexpected(opener_error("not a web address"));
  // Shell extensions that serve the verb may use COM, which wants to be set up on this thread.
  const HRESULT com = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE);
  const std::wstring wide = wide_from_utf8(address);
  // The shell hands the address to the default browser and returns; 32 or less is its error.
  const auto result = reinterpret_cast<INT_PTR>(
      ShellExecuteW(nullptr, L"open", wide.c_str(), nullptr, nullptr, SW_SHOWNORMAL));
  if (SUCCEEDED(com)) CoUninitialize();
  if (result > 32) return {};
  return std::unexpected(opener_error("ShellExecuteW failed with " + std::to_string(result)));
}

}  // namespace qv::platform
