#include <windows.h>

#include <chrono>
#include <optional>
#include <string>
#include <thread>
#include <utility>

#include "platform/extended_path.h"
#include "platform/file_system.h"
#include "platform/reparse_point.h"

namespace qv::platform {
namespace {

namespace fs = std::filesystem;

// A scanner or indexer opens fresh files for a moment; a removal or rename waits that out.
constexpr auto kPatience = std::chrono::seconds(2);
constexpr auto kPause = std::chrono::milliseconds(50);

// An entry as the system's calls take it (extended form) and as errors show it (as given).
struct Entry {
  std::wstring system;
  fs::path shown;
  // `system` joined with `name`; a drive's root already ends in its separator.
  std::wstring inside(std::wstring_view name) const {
    return system.ends_with(L'\\') ? system + std::wstring(name)
                                   : system + L"\\" + std::wstring(name);
  }
  Entry child(const std::wstring& name) const { return {inside(name), shown / name}; }
};

Entry entry_for(const fs::path& path) { return {extended_path(path), path}; }

IoError system_error(DWORD code, const fs::path& path) {
  return io_error(system_error_code(code), path);
}

DWORD outcome(BOOL succeeded) { return succeeded ? ERROR_SUCCESS : GetLastError(); }

// What another program's open handle gives for a while: a sharing violation, or access denied
// (a file whose deletion is pending, a handle that allows no deletion).
bool held_for_now(DWORD code) {
  return code == ERROR_SHARING_VIOLATION || code == ERROR_ACCESS_DENIED;
}

// A folder whose files were all deleted is not empty while one of them is still held open (with
// deletion shared): the file goes when that handle closes.
bool held_or_pending(DWORD code) { return held_for_now(code) || code == ERROR_DIR_NOT_EMPTY; }

// Runs `attempt`, which returns a system error code, again after short pauses while it fails with
// a code that `passing` accepts, for kPatience at most. Returns the last code.
template <class Attempt>
DWORD patiently(Attempt attempt, bool (*passing)(DWORD) = held_for_now) {
  const auto deadline = std::chrono::steady_clock::now() + kPatience;
  for (;;) {
    const DWORD code = attempt();
    if (code == ERROR_SUCCESS || !passing(code) || std::chrono::steady_clock::now() >= deadline) {
      return code;
    }
    std::this_thread::sleep_for(kPause);
  }
}

// Windows refuses to delete or replace what carries the read-only attribute.
void clear_read_only(const std::wstring& system, DWORD attributes) {
  if ((attributes & FILE_ATTRIBUTE_READONLY) == 0) return;
  const DWORD cleared = attributes & ~FILE_ATTRIBUTE_READONLY;
  SetFileAttributesW(system.c_str(), cleared != 0 ? cleared : FILE_ATTRIBUTE_NORMAL);
}

// The tag of the reparse point at `system` itself, not of what it leads to; none when the system
// does not tell.
std::optional<DWORD> reparse_tag(const std::wstring& system) {
  const HANDLE handle = CreateFileW(
      system.c_str(), FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
      nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return std::nullopt;
  FILE_ATTRIBUTE_TAG_INFO info;
  const bool known = GetFileInformationByHandleEx(handle, FileAttributeTagInfo, &info, sizeof info);
  CloseHandle(handle);
  if (!known) return std::nullopt;
  return info.ReparseTag;
}

// What the entry at `system`, whose own attributes are `attributes`, is by itself. A reparse
// point whose tag cannot be read counts as a link: what may lead elsewhere is never walked.
EntryKind own_kind_at(const std::wstring& system, DWORD attributes) {
  if ((attributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0) return own_kind(attributes, 0);
  const std::optional<DWORD> tag = reparse_tag(system);
  return tag ? own_kind(attributes, *tag) : EntryKind::Link;
}

// The attributes of what the link at `system` leads to; 0 when it leads nowhere.
DWORD followed_attributes(const std::wstring& system) {
  const HANDLE handle = CreateFileW(system.c_str(), FILE_READ_ATTRIBUTES,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                    OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return 0;
  BY_HANDLE_FILE_INFORMATION info;
  const bool known = GetFileInformationByHandle(handle, &info);
  CloseHandle(handle);
  return known ? info.dwFileAttributes : 0;
}

struct Listed {
  std::wstring name;
  DWORD attributes;
  DWORD reparse_tag;  // defined only when `attributes` hold a reparse point
};

// The folder's entries with their attributes, "." and ".." left out.
Expected<std::vector<Listed>, IoError> list(const Entry& folder) {
  WIN32_FIND_DATAW data;
  const std::wstring pattern = folder.inside(L"*");
  const HANDLE search = FindFirstFileExW(pattern.c_str(), FindExInfoBasic, &data,
                                         FindExSearchNameMatch, nullptr, FIND_FIRST_EX_LARGE_FETCH);
  if (search == INVALID_HANDLE_VALUE) return std::unexpected(last_os_error(folder.shown));
  std::vector<Listed> entries;
  DWORD code = ERROR_SUCCESS;
  do {
    const std::wstring_view name = data.cFileName;
    if (name != L"." && name != L"..") {
      entries.push_back({data.cFileName, data.dwFileAttributes, data.dwReserved0});
    }
    if (!FindNextFileW(search, &data)) code = GetLastError();
  } while (code == ERROR_SUCCESS);
  FindClose(search);
  if (code != ERROR_NO_MORE_FILES) return std::unexpected(system_error(code, folder.shown));
  return entries;
}

// `kind` is what the entry is by itself: only a folder is walked, a link is removed as an entry.
Expected<void, IoError> remove_entry(const Entry& entry, DWORD attributes, EntryKind kind) {
  if (kind == EntryKind::Directory) {
    auto children = list(entry);
    if (!children) return std::unexpected(std::move(children.error()));
    for (const Listed& child : *children) {
      const EntryKind child_kind = own_kind(child.attributes, child.reparse_tag);
      if (auto removed = remove_entry(entry.child(child.name), child.attributes, child_kind);
          !removed) {
        return removed;
      }
    }
  }
  clear_read_only(entry.system, attributes);
  const wchar_t* name = entry.system.c_str();
  // A link to a folder is a folder entry of its own; removing it leaves its target alone.
  const DWORD code =
      (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0
          ? patiently([&] { return outcome(RemoveDirectoryW(name)); }, held_or_pending)
          : patiently([&] { return outcome(DeleteFileW(name)); });
  if (code != ERROR_SUCCESS) return std::unexpected(system_error(code, entry.shown));
  return {};
}

bool is_missing(DWORD code) { return code == ERROR_FILE_NOT_FOUND || code == ERROR_PATH_NOT_FOUND; }

// Where the root of a full path in the extended form ends: the separator after "\\?\C:" or
// after "\\?\UNC\server\share"; npos when it has none.
std::size_t root_end(const std::wstring& system) {
  constexpr std::wstring_view kUncRoot = L"\\\\?\\UNC\\";
  if (system.starts_with(kUncRoot)) {
    const std::size_t server_end = system.find(L'\\', kUncRoot.size());
    return server_end == std::wstring::npos ? server_end : system.find(L'\\', server_end + 1);
  }
  return system.find(L'\\', 4);
}

}  // namespace

EntryKind entry_kind(const fs::path& path, bool follow_links) {
  const std::wstring system = extended_path(path);
  DWORD attributes = GetFileAttributesW(system.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) return EntryKind::None;
  if ((attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) {
    const EntryKind own = own_kind_at(system, attributes);
    if (own != EntryKind::Link || !follow_links) return own;
    attributes = followed_attributes(system);
    if (attributes == 0) return EntryKind::None;
  }
  // What a followed link leads to is taken for what it says it is.
  return own_kind(attributes, 0);
}

Expected<std::vector<fs::path>, IoError> list_directory(const fs::path& path) {
  const Entry folder = entry_for(path);
  auto listed = list(folder);
  if (!listed) return std::unexpected(std::move(listed.error()));
  std::vector<fs::path> paths;
  paths.reserve(listed->size());
  for (const Listed& entry : *listed) paths.push_back(path / entry.name);
  return paths;
}

Expected<fs::path, IoError> full_path(const fs::path& path) {
  std::wstring system = extended_path(path);
  if (GetFileAttributesW(system.c_str()) == INVALID_FILE_ATTRIBUTES) {
    return std::unexpected(last_os_error(path));
  }
  return fs::path(std::move(system));
}

Expected<void, IoError> create_directories(const fs::path& path) {
  const std::wstring system = extended_path(path);
  if (system.empty()) return {};
  // Each folder from the top down; one that exists (or that the system will not let us create,
  // as a drive's root) is fine as long as it is a folder.
  const std::size_t root = root_end(system);
  if (root == std::wstring::npos) return {};
  for (std::size_t end = system.find(L'\\', root + 1);; end = system.find(L'\\', end + 1)) {
    const std::wstring folder = system.substr(0, end);
    if (!CreateDirectoryW(folder.c_str(), nullptr)) {
      const DWORD code = GetLastError();
      const DWORD attributes = GetFileAttributesW(folder.c_str());
      if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0) {
        return std::unexpected(system_error(code, path));
      }
    }
    if (end == std::wstring::npos) return {};
  }
}

Expected<void, IoError> remove_tree(const fs::path& path) {
  const Entry entry = entry_for(path);
  const DWORD attributes = GetFileAttributesW(entry.system.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) {
    const DWORD code = GetLastError();
    if (is_missing(code)) return {};
    return std::unexpected(system_error(code, path));
  }
  return remove_entry(entry, attributes, own_kind_at(entry.system, attributes));
}

Expected<void, IoError> remove_file(const fs::path& path) {
  const Entry entry = entry_for(path);
  const DWORD attributes = GetFileAttributesW(entry.system.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) return std::unexpected(last_os_error(path));
  // A folder is no file: the system's refusal, at once.
  const EntryKind kind = own_kind_at(entry.system, attributes);
  if (kind == EntryKind::Directory) {
    return std::unexpected(system_error(outcome(DeleteFileW(entry.system.c_str())), path));
  }
  return remove_entry(entry, attributes, kind);
}

Expected<void, IoError> rename(const fs::path& from, const fs::path& to) {
  const std::wstring source = extended_path(from);
  const std::wstring target = extended_path(to);
  const DWORD code = patiently([&] {
    const DWORD replaced = GetFileAttributesW(target.c_str());
    if (replaced != INVALID_FILE_ATTRIBUTES &&
        own_kind_at(target, replaced) != EntryKind::Directory) {
      clear_read_only(target, replaced);
    }
    return outcome(MoveFileExW(source.c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING));
  });
  if (code != ERROR_SUCCESS) {
    return std::unexpected(io_error(system_error_code(code), from, to));
  }
  return {};
}

}  // namespace qv::platform
