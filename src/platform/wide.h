#pragma once
// The Windows files' conversions between our UTF-8 strings and the system's wide strings
// (wchar_t is UTF-16 there). Internal to the platform layer. Pure; any thread.
#include <string>
#include <string_view>

#include "platform/utf16.h"

namespace qv::platform {

inline std::wstring wide_from_utf8(std::string_view text) {
  const std::u16string wide = utf16_from_utf8(text);
  return std::wstring(wide.begin(), wide.end());
}

inline std::string utf8_from_wide(std::wstring_view wide) {
  return utf8_from_utf16(std::u16string(wide.begin(), wide.end()));
}

}  // namespace qv::platform
