/*
 * Turns paths into Windows' extended-length form. It asks GetFullPathNameW for the full path, then
 * adds a prefix chosen by the kind of path returned.
 */
#include <windows.h>

#include <algorithm>
#include <string_view>

#include "platform/extended_path.h"

namespace qv::platform {
namespace {

constexpr std::wstring_view kExtended = L"\\\\?\\";
constexpr std::wstring_view kDevice = L"\\\\.\\";
constexpr std::wstring_view kUnc = L"\\\\";

}  // namespace

std::wstring plain_full_path(const std::wstring& path) {
  std::wstring full(MAX_PATH, L'\0');
  for (;;) {
    const DWORD length =
        GetFullPathNameW(path.c_str(), static_cast<DWORD>(full.size()), full.data(), nullptr);
    // Zero means the system gave no answer, so the caller gets the input back unchanged.
    if (length == 0) return path;
    // The result fitted when the length returned leaves out the terminating null.
    if (length < full.size()) {
      full.resize(length);
      return full;
    }
    // When the buffer was too small, the returned length counts the terminating null. Resizing to
    // it makes room, and the loop asks again.
    full.resize(length);
  }
}

std::wstring extended_path(const std::filesystem::path& path) {
  const std::wstring& native = path.native();
  if (native.empty() || native.starts_with(kDevice)) return native;
  if (native.starts_with(kExtended)) {
    std::wstring kept = native;
    std::ranges::replace(kept, L'/', L'\\');
    return kept;
  }
  const std::wstring full = plain_full_path(native);
  if (full.starts_with(kDevice)) return full;
  // For example, \\server\share\x becomes \\?\UNC\server\share\x: the two leading backslashes are
  // dropped after "UNC\".
  if (full.starts_with(kUnc)) return std::wstring(kExtended) + L"UNC\\" + full.substr(2);
  // A drive path such as C:\a takes the prefix directly, becoming \\?\C:\a. Anything else comes
  // back unprefixed.
  if (full.size() >= 2 && full[1] == L':') return std::wstring(kExtended) + full;
  return full;
}

}  // namespace qv::platform
