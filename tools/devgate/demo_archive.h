#pragma once
// The demo game's release archive, packed from the script compiled into the devgate.
#include <cstdint>
#include <filesystem>
#include <string>

namespace qv::devgate {

// The archive's file name: the name the launcher saves it under.
inline constexpr const char* kDemoArchiveName = "quarnvale-demo.tar.gz";

// Writes `path` as a .tar.gz holding "quarnvale-demo/quarnvale.exe" (mode 0755) and, when
// `padding` is not 0, "quarnvale-demo/padding.bin" of that many random bytes. Does I/O; returns
// false with `error` set on failure.
[[nodiscard]] bool write_demo_archive(const std::filesystem::path& path, std::string& error,
                                      std::uint64_t padding = 0);

// The demo archive padded with `padding` random bytes: `demo` itself for 0, else a file beside it
// (in "padded-N/"), packed on first use and kept. Does I/O; empty with `error` set on failure.
[[nodiscard]] std::filesystem::path padded_demo_archive(const std::filesystem::path& demo,
                                                        std::uint64_t padding, std::string& error);

}  // namespace qv::devgate
