#include <windows.h>
// After windows.h, which they need.
#include <aclapi.h>
#include <gtest/gtest.h>
#include <sddl.h>

#include <cstdint>
#include <string>
#include <system_error>
#include <vector>

#include "platform/file.h"
#include "platform/os_string.h"
#include "platform/owner_only_access.h"
#include "support/temp_dir.h"

namespace qv::platform {
namespace {

namespace fs = std::filesystem;
using test::TempDir;

TEST(FileWin, WidePathsWork) {
  TempDir dir;
  // A user folder like C:\Users\Zoë, and names outside any ANSI code page.
  const fs::path folder = dir / fs::path(u8"Zo\u00eb") / fs::path(u8"\u65e5\u672c");
  fs::create_directories(folder);
  const fs::path file = folder / fs::path(u8"s\u00e9ssion \U0001F3AE.txt");
  auto created = File::create(file);
  ASSERT_TRUE(created) << created.error().message;
  ASSERT_TRUE(created->write_all("first"));
  ASSERT_TRUE(created->close());
  ASSERT_TRUE(write_file(file, "second"));  // truncates
  EXPECT_EQ(read_file(file).value_or("<unreadable>"), "second");
  // An error names the wide path in UTF-8, not in question marks.
  auto missing = read_file(folder / "missing.txt");
  ASSERT_FALSE(missing);
  EXPECT_NE(missing.error().message.find("Zo\xc3\xab"), std::string::npos)
      << missing.error().message;
}

struct Ace {
  BYTE type;
  BYTE flags;
  ACCESS_MASK mask;
  std::string sid;
};

struct FileSecurity {
  bool protected_dacl = false;
  bool has_dacl = false;  // a null access list would let everyone in
  std::vector<Ace> aces;
};

FileSecurity security_in(PSECURITY_DESCRIPTOR descriptor) {
  FileSecurity result;
  SECURITY_DESCRIPTOR_CONTROL control = 0;
  DWORD revision = 0;
  GetSecurityDescriptorControl(descriptor, &control, &revision);
  result.protected_dacl = (control & SE_DACL_PROTECTED) != 0;
  BOOL present = FALSE;
  BOOL defaulted = FALSE;
  PACL dacl = nullptr;
  if (!GetSecurityDescriptorDacl(descriptor, &present, &dacl, &defaulted)) return result;
  result.has_dacl = present && dacl != nullptr;
  for (DWORD i = 0; dacl != nullptr && i < dacl->AceCount; ++i) {
    void* raw = nullptr;
    if (!GetAce(dacl, i, &raw)) continue;
    auto* header = static_cast<ACE_HEADER*>(raw);
    Ace ace{header->AceType, header->AceFlags, 0, ""};
    if (header->AceType == ACCESS_ALLOWED_ACE_TYPE || header->AceType == ACCESS_DENIED_ACE_TYPE) {
      auto* allowed = static_cast<ACCESS_ALLOWED_ACE*>(raw);
      ace.mask = allowed->Mask;
      LPSTR text = nullptr;
      if (ConvertSidToStringSidA(&allowed->SidStart, &text)) {
        ace.sid = text;
        LocalFree(text);
      }
    }
    result.aces.push_back(ace);
  }
  return result;
}

FileSecurity security_of(const fs::path& path) {
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  if (GetNamedSecurityInfoW(path.c_str(), SE_FILE_OBJECT, DACL_SECURITY_INFORMATION, nullptr,
                            nullptr, nullptr, nullptr, &descriptor) != ERROR_SUCCESS) {
    ADD_FAILURE() << "no security information for " << os_from_path(path);
    return {};
  }
  FileSecurity result = security_in(descriptor);
  LocalFree(descriptor);
  return result;
}

std::string current_user_sid() {
  HANDLE token = nullptr;
  OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token);
  DWORD size = 0;
  GetTokenInformation(token, TokenUser, nullptr, 0, &size);
  std::vector<unsigned char> user(size);
  GetTokenInformation(token, TokenUser, user.data(), size, &size);
  CloseHandle(token);
  LPSTR text = nullptr;
  ConvertSidToStringSidA(reinterpret_cast<TOKEN_USER*>(user.data())->User.Sid, &text);
  std::string sid = text != nullptr ? text : "";
  LocalFree(text);
  return sid;
}

// One entry, allowing the current user everything, and nothing inherited from the folder.
void expect_owner_only(const FileSecurity& security) {
  EXPECT_TRUE(security.has_dacl);
  EXPECT_TRUE(security.protected_dacl);
  ASSERT_EQ(security.aces.size(), 1u);
  EXPECT_EQ(security.aces[0].type, ACCESS_ALLOWED_ACE_TYPE);
  EXPECT_EQ(security.aces[0].flags & INHERITED_ACE, 0);
  EXPECT_EQ(security.aces[0].sid, current_user_sid());
  EXPECT_EQ(security.aces[0].mask, static_cast<ACCESS_MASK>(FILE_ALL_ACCESS));
}

bool running_under_wine() {
  const HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
  return ntdll != nullptr && GetProcAddress(ntdll, "wine_get_version") != nullptr;
}

// The session file: only its owner may open it, whatever the folder passes down, also when a
// file with a wider access list was there before.
TEST(FileWin, ASecretFileLetsOnlyItsOwnerIn) {
  TempDir dir;
  const fs::path fresh = dir / "session";
  const fs::path existing = dir / "existing-session";
  ASSERT_TRUE(write_file(existing, "old", 0644, false));
  for (const fs::path& path : {fresh, existing}) {
    SCOPED_TRACE(os_from_path(path));
    ASSERT_TRUE(write_file(path, "token", 0600, true));
    EXPECT_EQ(read_file(path).value_or("<unreadable>"), "token");
    if (running_under_wine()) continue;
    expect_owner_only(security_of(path));
  }
  if (running_under_wine()) {
    GTEST_SKIP() << "Wine keeps no access list on files: it accepts the owner-only list and "
                    "reports one made from the Unix mode bits instead (the list itself is checked "
                    "by OwnerOnlyDescriptorLetsOnlyTheUserIn)";
  }
}

// What a secret file is given, read where Wine can show it: in memory.
TEST(FileWin, OwnerOnlyDescriptorLetsOnlyTheUserIn) {
  auto descriptor = owner_only_descriptor();
  ASSERT_TRUE(descriptor) << descriptor.error().message();
  ASSERT_TRUE(IsValidSecurityDescriptor(descriptor->data()));
  expect_owner_only(security_in(descriptor->data()));
}

// SetSecurityInfo reports its error by its return value, not through the thread's last error.
TEST(FileWin, AFailedAccessListChangeGivesItsOwnReason) {
  TempDir dir;
  const fs::path path = dir / "session";
  ASSERT_TRUE(write_file(path, "old"));
  auto descriptor = owner_only_descriptor();
  ASSERT_TRUE(descriptor) << descriptor.error().message();
  // As File::create does, but without WRITE_DAC, so the change is refused; replacing the
  // existing file leaves "already exists" as the last error.
  const HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                  FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(file, INVALID_HANDLE_VALUE);
  ASSERT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ALREADY_EXISTS));
  const std::error_code error = restrict_to(reinterpret_cast<std::uintptr_t>(file), *descriptor);
  CloseHandle(file);
  EXPECT_EQ(error, std::error_code(ERROR_ACCESS_DENIED, std::system_category()))
      << error.value() << " " << system_message(error.value());
}

}  // namespace
}  // namespace qv::platform
