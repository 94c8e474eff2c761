#include <windows.h>

#include <string>

#include "platform/error.h"
#include "platform/wide.h"

namespace qv::platform {

IoError last_os_error(const std::filesystem::path& path) {
  return io_error(system_error_code(GetLastError()), path);
}

std::string system_message(int code) {
  wchar_t* buffer = nullptr;
  const DWORD length = FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
      nullptr, static_cast<DWORD>(code), 0, reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
  std::string text = length > 0 ? utf8_from_wide(std::wstring_view(buffer, length))
                                : "system error " + std::to_string(code);
  LocalFree(buffer);
  // The system's texts end in a full stop and a line break; ours are single clauses.
  while (!text.empty() &&
         (text.back() == '\n' || text.back() == '\r' || text.back() == ' ' || text.back() == '.')) {
    text.pop_back();
  }
  return text;
}

}  // namespace qv::platform
