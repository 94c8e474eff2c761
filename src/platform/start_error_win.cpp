#include <windows.h>

#include <string>

#include "platform/start_error.h"
#include "platform/wide.h"

namespace qv::platform {

bool has_error_stream() {
  // A GUI program started by the shell gets no standard handles at all; a closed or foreign
  // handle value has no file type.
  const HANDLE handle = ::GetStdHandle(STD_ERROR_HANDLE);
  if (handle == nullptr || handle == INVALID_HANDLE_VALUE) return false;
  ::SetLastError(NO_ERROR);
  return ::GetFileType(handle) != FILE_TYPE_UNKNOWN || ::GetLastError() == NO_ERROR;
}

void show_error_box(std::string_view text) {
  const std::wstring wide = wide_from_utf8(text);
  ::MessageBoxW(nullptr, wide.c_str(), L"Quarnvale", MB_OK | MB_ICONERROR | MB_SETFOREGROUND);
}

}  // namespace qv::platform
