#pragma once
// The demo game's release archive, packed from the script compiled into the devgate or from a
// game executable given on the command line.
#include <cstdint>
#include <filesystem>
#include <string>

namespace qv::devgate {

// The archive's file name: the name the launcher saves it under.
inline constexpr const char* kDemoArchiveName = "quarnvale-demo.tar.gz";

// Writes `path` as a .tar.gz holding "quarnvale-demo/quarnvale.exe" (mode 0755): the bytes of
// the file `game`, or the built-in script when `game` is empty. Does I/O; returns false with
// `error` set on failure.
[[nodiscard]] bool write_demo_archive(const std::filesystem::path& path,
                                      const std::filesystem::path& game, std::string& error);

// The demo archive padded with `padding` random bytes: `demo` itself for 0, else a file beside it
// (in "padded-N/") holding `demo`'s entries and "quarnvale-demo/padding.bin", packed on first use
// and kept. Does I/O; empty with `error` set on failure.
[[nodiscard]] std::filesystem::path padded_demo_archive(const std::filesystem::path& demo,
                                                        std::uint64_t padding, std::string& error);

}  // namespace qv::devgate
