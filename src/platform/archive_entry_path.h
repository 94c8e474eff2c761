#pragma once
// An archive entry as each system's disk writer takes it: its names as paths (libarchive keeps
// Windows names as wide strings and Linux names as bytes), and whether a symbolic link may be
// made at all. Internal to the platform layer.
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

// Whether symbolic-link entries are unpacked as links. On Linux libarchive's writer refuses any
// later entry whose path crosses a link. Its Windows writer (3.6.2) does not hold that check (it
// does not look again at parts of a path that it passed for an earlier entry), so there a link
// could carry later entries anywhere the player can write, and none is made. No I/O.
[[nodiscard]] bool unpacks_symbolic_links();

// While it lives, libarchive on the calling thread reads names stored as UTF-8 (zip's UTF-8 flag,
// pax headers) into UTF-8 file names, even in a program left in the C locale, where it would
// otherwise refuse every name outside ASCII. Windows names are wide and need nothing.
class Utf8Names {
 public:
  Utf8Names();
  ~Utf8Names();
  Utf8Names(const Utf8Names&) = delete;
  Utf8Names& operator=(const Utf8Names&) = delete;

 private:
  void* utf8_ = nullptr;   // the locale in force while this lives
  void* saved_ = nullptr;  // the thread's locale before
};

}  // namespace qv::platform
