#include <windows.h>
// After windows.h, which it needs.
#include <objbase.h>
#include <shellapi.h>

#include <string>

#include "platform/browser.h"
#include "platform/web_address.h"
#include "platform/wide.h"

namespace qv::platform {
namespace {

IoError opener_error(const std::string& why) {
  IoError error;
  error.message = "the browser could not be opened: " + why;
  error.detail = "BrowserError { opener: \"ShellExecuteW\", reason: \"" + why + "\" }";
  return error;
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
