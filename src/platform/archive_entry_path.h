#pragma once
// An archive entry's names as paths. libarchive keeps Windows names as wide strings and Linux
// names as bytes; only this differs between the systems. Internal to the platform layer.
#include <filesystem>
#include <optional>

struct archive_entry;

namespace qv::platform {

// The entry's name; none when it has none or it cannot be converted. No I/O.
[[nodiscard]] std::optional<std::filesystem::path> entry_name(archive_entry* entry);
// The target of a hard link entry; none for any other entry. No I/O.
[[nodiscard]] std::optional<std::filesystem::path> entry_hardlink(archive_entry* entry);
// Sets the entry's name, and a hard link's target, to `path`. No I/O.
void set_entry_name(archive_entry* entry, const std::filesystem::path& path);
void set_entry_hardlink(archive_entry* entry, const std::filesystem::path& path);

}  // namespace qv::platform
