#pragma once
// OS strings: names, arguments and variables in the system's own form, held in a std::string.
// On Linux they are the bytes the system gave; on Windows they are its UTF-16 written as UTF-8,
// with an unpaired surrogate kept in its three-byte form, so nothing is lost on the way back.
// Pure; any thread.
#include <filesystem>
#include <string>
#include <string_view>

namespace qv::platform {

// The path an OS string names, losslessly.
[[nodiscard]] std::filesystem::path path_from_os(std::string_view os);
// A path as an OS string, losslessly (for a child's environment, arguments and messages).
[[nodiscard]] std::string os_from_path(const std::filesystem::path& path);

}  // namespace qv::platform
