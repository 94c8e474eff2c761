#pragma once
// A C runtime file descriptor open for reading, for the libraries that read through one
// (libarchive). Internal to the platform layer; only the opening differs between the systems.
#include <filesystem>

#include "platform/error.h"

namespace qv::platform {

// Opens `path` for reading in binary mode, not inherited by children. I/O; any thread.
[[nodiscard]] Expected<int, IoError> open_read_descriptor(const std::filesystem::path& path);
// Moves the descriptor back to the file's start. I/O; any thread.
[[nodiscard]] Expected<void, IoError> rewind_descriptor(int fd, const std::filesystem::path& path);
// Closes it; a negative descriptor is left alone. I/O; any thread.
void close_descriptor(int fd);

}  // namespace qv::platform
