#pragma once
// Windows' extended-length path form ("\\?\C:\...", "\\?\UNC\server\share\..."), which its file
// calls take up to about 32,000 characters instead of 260. Internal to the platform layer's
// Windows files.
#include <filesystem>
#include <string>

namespace qv::platform {

// `path` made full by the system's own rules (against the working directory, or the drive's, when
// it is relative; "." and ".." resolved; "/" read as "\"), in the extended-length form. A path
// already in that form or a device path ("\\.\") is kept as it is; an empty one stays empty.
// Reads the working directory only; any thread.
[[nodiscard]] std::wstring extended_path(const std::filesystem::path& path);

}  // namespace qv::platform
