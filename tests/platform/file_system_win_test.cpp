// Where Windows is stricter than Linux: files held open by another program, read-only attributes,
// and the extended-length form that takes paths past 260 characters. Wine shows the first two
// the way Windows does.
#include <gtest/gtest.h>
#include <windows.h>

#include <chrono>
#include <functional>
#include <string>
#include <thread>

#include "platform/extended_path.h"
#include "platform/file_system.h"
#include "platform/os_string.h"
#include "platform/reparse_point.h"
#include "support/temp_dir.h"

namespace qv::platform {
namespace {

namespace fs = std::filesystem;
using test::read_text;
using test::TempDir;
using test::write_text;

TEST(ExtendedPath, MakesFullPathsOfAnyKind) {
  wchar_t working[MAX_PATH];
  ASSERT_GT(GetCurrentDirectoryW(MAX_PATH, working), 0u);
  const std::wstring cwd = working;
  const struct {
    std::wstring given;
    std::wstring expected;
  } cases[] = {
      {L"C:\\games\\q", L"\\\\?\\C:\\games\\q"},
      {L"C:/games/./x/../q", L"\\\\?\\C:\\games\\q"},
      {L"\\\\server\\share\\q", L"\\\\?\\UNC\\server\\share\\q"},
      {L"\\\\?\\C:\\already", L"\\\\?\\C:\\already"},
      // The system reads "/" as part of a name in this form, not as a separator.
      {L"\\\\?\\C:\\already/sub/q", L"\\\\?\\C:\\already\\sub\\q"},
      {L"\\\\.\\pipe\\device", L"\\\\.\\pipe\\device"},
      // A device name is answered in the device form, which has no extended-length twin.
      {L"CON", L"\\\\.\\CON"},
      {L"relative\\q", L"\\\\?\\" + cwd + (cwd.ends_with(L'\\') ? L"" : L"\\") + L"relative\\q"},
      {L"", L""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(extended_path(c.given), c.expected) << os_from_path(c.given);
  }
}

// Wine makes no reparse points (no junctions, and its symbolic links create nothing), so the
// decision is tested on the attributes and tags that Windows gives the listing and the handle.
TEST(ReparsePoints, OnlyNameSurrogatesAreLinks) {
  constexpr DWORD kFolder = FILE_ATTRIBUTE_DIRECTORY;
  constexpr DWORD kReparse = FILE_ATTRIBUTE_REPARSE_POINT;
  constexpr DWORD kWslLink = 0xA000001D;  // IO_REPARSE_TAG_LX_SYMLINK, which these headers lack
  const struct {
    const char* name;
    DWORD attributes;
    DWORD tag;
    EntryKind kind;
  } cases[] = {
      {"plain folder", kFolder, 0, EntryKind::Directory},
      {"plain file", FILE_ATTRIBUTE_ARCHIVE, 0, EntryKind::File},
      {"junction", kFolder | kReparse, IO_REPARSE_TAG_MOUNT_POINT, EntryKind::Link},
      {"folder link", kFolder | kReparse, IO_REPARSE_TAG_SYMLINK, EntryKind::Link},
      {"file link", FILE_ATTRIBUTE_ARCHIVE | kReparse, IO_REPARSE_TAG_SYMLINK, EntryKind::Link},
      {"WSL link", kReparse, kWslLink, EntryKind::Link},
      // Placeholders of a synced folder (OneDrive's Documents), with and without provider flags.
      {"cloud folder", kFolder | kReparse, IO_REPARSE_TAG_CLOUD_6, EntryKind::Directory},
      {"cloud file", FILE_ATTRIBUTE_ARCHIVE | kReparse, IO_REPARSE_TAG_CLOUD, EntryKind::File},
      {"deduplicated folder", kFolder | kReparse, IO_REPARSE_TAG_DEDUP, EntryKind::Directory},
      {"deduplicated file", kReparse, IO_REPARSE_TAG_DEDUP, EntryKind::File},
      {"app alias", kReparse, IO_REPARSE_TAG_APPEXECLINK, EntryKind::File},
      // A listing leaves the tag undefined without the attribute.
      {"folder with a stray tag", kFolder, IO_REPARSE_TAG_MOUNT_POINT, EntryKind::Directory},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(own_kind(c.attributes, c.tag), c.kind) << c.name;
  }
}

// Holds `path` open without sharing its deletion, as a scanner may, and lets go after `hold`.
class Holder {
 public:
  Holder(const fs::path& path, std::chrono::milliseconds hold, DWORD share = kNoDeletion)
      : handle_(CreateFileW(extended_path(path).c_str(), GENERIC_READ, share, nullptr,
                            OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr)),
        releaser_([this, hold] {
          std::this_thread::sleep_for(hold);
          CloseHandle(handle_);
        }) {}
  ~Holder() { releaser_.join(); }
  bool holds() const { return handle_ != INVALID_HANDLE_VALUE; }

  static constexpr DWORD kNoDeletion = FILE_SHARE_READ | FILE_SHARE_WRITE;

 private:
  HANDLE handle_;
  std::thread releaser_;
};

constexpr auto kMoment = std::chrono::milliseconds(500);

struct Operation {
  const char* name;
  std::function<Expected<void, IoError>(const fs::path& dir)> run;
  fs::path held;  // relative to the test's folder
  std::function<bool(const fs::path& dir)> done;
};

const Operation kOperations[] = {
    {"rename", [](const fs::path& d) { return platform::rename(d / "tree" / "held", d / "moved"); },
     "tree/held", [](const fs::path& d) { return read_text(d / "moved") == "held"; }},
    {"rename onto it",
     [](const fs::path& d) { return platform::rename(d / "other", d / "tree" / "held"); },
     "tree/held", [](const fs::path& d) { return read_text(d / "tree" / "held") == "other"; }},
    {"file removal", [](const fs::path& d) { return platform::remove_file(d / "tree" / "held"); },
     "tree/held",
     [](const fs::path& d) {
       return platform::entry_kind(d / "tree" / "held") == EntryKind::None;
     }},
    {"tree removal", [](const fs::path& d) { return platform::remove_tree(d / "tree"); },
     "tree/held",
     [](const fs::path& d) { return platform::entry_kind(d / "tree") == EntryKind::None; }},
    {"folder rename", [](const fs::path& d) { return platform::rename(d / "tree", d / "moved"); },
     "tree", [](const fs::path& d) { return read_text(d / "moved" / "held") == "held"; }},
};

void make_tree(const fs::path& dir) {
  write_text(dir / "tree" / "held", "held");
  write_text(dir / "tree" / "sub" / "more", "");
  write_text(dir / "other", "other");
}

TEST(BriefLocks, AreWaitedOut) {
  for (const Operation& op : kOperations) {
    SCOPED_TRACE(op.name);
    TempDir dir;
    make_tree(dir.path());
    Holder holder(dir / op.held, kMoment);
    ASSERT_TRUE(holder.holds());
    const auto result = op.run(dir.path());
    EXPECT_TRUE(result) << result.error().message;
    EXPECT_TRUE(op.done(dir.path()));
  }
}

// A file whose deletion is shared is deleted at once but stays in its folder until the handle
// closes, so the folder cannot be removed until then.
TEST(BriefLocks, AFileStillGoingIsWaitedFor) {
  TempDir dir;
  make_tree(dir.path());
  Holder holder(dir / "tree" / "sub" / "more", kMoment,
                FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE);
  ASSERT_TRUE(holder.holds());
  const auto removed = platform::remove_tree(dir / "tree");
  EXPECT_TRUE(removed) << removed.error().message;
  EXPECT_EQ(platform::entry_kind(dir / "tree"), EntryKind::None);
}

// After about two seconds the operation gives up with the system's reason and the paths.
TEST(BriefLocks, ALockHeldForGoodFailsWithTheSystemsReason) {
  const std::string reason = system_message(ERROR_SHARING_VIOLATION);
  TempDir dir;
  make_tree(dir.path());
  const fs::path held = dir / "tree" / "held";
  HANDLE handle = CreateFileW(extended_path(held).c_str(), GENERIC_READ, Holder::kNoDeletion,
                              nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(handle, INVALID_HANDLE_VALUE);
  const auto renamed = platform::rename(held, dir / "moved");
  const auto removed = platform::remove_file(held);
  const auto tree_removed = platform::remove_tree(dir / "tree");
  CloseHandle(handle);

  ASSERT_FALSE(renamed);
  EXPECT_EQ(renamed.error().message,
            reason + ": " + os_from_path(held) + " -> " + os_from_path(dir / "moved"));
  ASSERT_FALSE(removed);
  EXPECT_EQ(removed.error().message, reason + ": " + os_from_path(held));
  ASSERT_FALSE(tree_removed);
  EXPECT_EQ(tree_removed.error().message, reason + ": " + os_from_path(held));
  EXPECT_EQ(read_text(held), "held");
}

// Windows refuses to delete or replace a read-only file; games and tools mark their own so.
TEST(ReadOnlyFiles, DoNotBlockRemovalsOrReplacement) {
  TempDir dir;
  make_tree(dir.path());
  write_text(dir / "tree" / "sub" / "deeper" / "file", "");
  for (const char* name : {"tree/held", "tree/sub/deeper/file", "tree/sub", "other"}) {
    ASSERT_TRUE(SetFileAttributesW(extended_path(dir / name).c_str(), FILE_ATTRIBUTE_READONLY));
  }
  write_text(dir / "replacement", "new");
  const auto replaced = platform::rename(dir / "replacement", dir / "other");
  EXPECT_TRUE(replaced) << replaced.error().message;
  EXPECT_EQ(read_text(dir / "other"), "new");
  ASSERT_TRUE(SetFileAttributesW(extended_path(dir / "other").c_str(), FILE_ATTRIBUTE_READONLY));
  const auto file_removed = platform::remove_file(dir / "other");
  EXPECT_TRUE(file_removed) << file_removed.error().message;
  const auto tree_removed = platform::remove_tree(dir / "tree");
  EXPECT_TRUE(tree_removed) << tree_removed.error().message;
  EXPECT_EQ(platform::entry_kind(dir / "tree"), EntryKind::None);
}

}  // namespace
}  // namespace qv::platform
