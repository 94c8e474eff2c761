#pragma once
// The two small plain files the flows read: the session token and the installed game's version.
// All of these do blocking file I/O on the calling thread; any thread may call them.
#include <filesystem>
#include <optional>
#include <string>

#include "platform/error.h"

namespace qv {

// The whole of data_root / "session", untrimmed; none when it is missing, unreadable, a
// directory or not valid UTF-8.
[[nodiscard]] std::optional<std::string> read_session(const std::filesystem::path& data_root);
// Creates data_root with its parents, then writes `token` exactly as data_root / "session",
// readable and writable by its owner only. The first failing step's error.
[[nodiscard]] platform::Expected<void, platform::IoError> write_session(
    const std::filesystem::path& data_root, const std::string& token);
// Removes data_root / "session", ignoring every error (a missing file included).
void delete_session(const std::filesystem::path& data_root);
// The whole of data_root / "game" / "version", untrimmed; none on any failure or invalid UTF-8.
[[nodiscard]] std::optional<std::string> installed_version(const std::filesystem::path& data_root);

}  // namespace qv
