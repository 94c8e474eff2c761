#pragma once
// The demo game's release archive, packed from the script compiled into the devgate.
#include <filesystem>
#include <string>

namespace qv::devgate {

// The archive's file name: the name the launcher saves it under.
inline constexpr const char* kDemoArchiveName = "quarnvale-demo.tar.gz";

// Writes `path` as a .tar.gz holding "quarnvale-demo/quarnvale.exe" (mode 0755). Does I/O;
// returns false with `error` set on failure.
[[nodiscard]] bool write_demo_archive(const std::filesystem::path& path, std::string& error);

}  // namespace qv::devgate
