#pragma once
// Windows' extended-length path form ("\\?\C:\...", "\\?\UNC\server\share\..."), which its file
// calls take up to about 32,000 characters instead of 260. Internal to the platform layer's
// Windows files.
#include <filesystem>
#include <string>

namespace qv::platform {

// `path` made full by the system's own rules (against the working directory, or the drive's, when
// it is relative; "." and ".." resolved; "/" read as "\"), in the extended-length form. A device
// path ("\\.\", also the system's answer for a device name such as "CON") is kept as it is; a path
// already in the extended form is kept but for its "/", which the system would take there as part
// of a name. An empty path stays empty. Reads the working directory only; any thread.
[[nodiscard]] std::wstring extended_path(const std::filesystem::path& path);

// `path` made full by the system's own rules (GetFullPathNameW), in the plain form it answers
// with; `path` itself when the system gives no answer. Reads the working directory only; any
// thread.
[[nodiscard]] std::wstring plain_full_path(const std::wstring& path);

}  // namespace qv::platform
