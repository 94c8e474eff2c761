/*
 * Builds a security descriptor that grants only the process's own user access and applies its
 * access list to open files. owner_only_descriptor reads the user's SID from the process token,
 * builds a one-entry protected DACL in an absolute descriptor, then packs it into self-relative
 * bytes. restrict_to takes those bytes, gets the DACL back out with GetSecurityDescriptorDacl and
 * applies it with SetSecurityInfo.
 */
#include <windows.h>
// After windows.h, which it needs.
#include <aclapi.h>

#include "platform/error.h"
#include "platform/owner_only_access.h"

namespace qv::platform {
namespace {

std::error_code last_error() { return system_error_code(GetLastError()); }

}  // namespace

std::expected<std::vector<unsigned char>, std::error_code> owner_only_descriptor() {
  HANDLE token = nullptr;
  if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token)) {
    return std::unexpected(last_error());
  }
  DWORD size = 0;
  // This first call only learns the needed size. Its failure is expected, so its result is not
  // checked.
  GetTokenInformation(token, TokenUser, nullptr, 0, &size);
  std::vector<unsigned char> user(size);
  const bool known = size > 0 && GetTokenInformation(token, TokenUser, user.data(), size, &size);
  // The error is captured before CloseHandle runs, because that call can overwrite the thread's
  // last error.
  const std::error_code token_error = known ? std::error_code() : last_error();
  CloseHandle(token);
  if (!known) return std::unexpected(token_error);

  PSID sid = reinterpret_cast<TOKEN_USER*>(user.data())->User.Sid;
  // ACCESS_ALLOWED_ACE already counts the SID's first DWORD in its SidStart field, so that DWORD
  // is subtracted before the SID's full length is added.
  const DWORD acl_size =
      sizeof(ACL) + sizeof(ACCESS_ALLOWED_ACE) - sizeof(DWORD) + GetLengthSid(sid);
  std::vector<unsigned char> acl_bytes(acl_size);
  const auto acl = reinterpret_cast<PACL>(acl_bytes.data());
  SECURITY_DESCRIPTOR absolute;
  // The absolute descriptor only points into acl_bytes, and the user buffer holds the SID. Both
  // must stay alive until MakeSelfRelativeSD has copied them.
  if (!InitializeAcl(acl, acl_size, ACL_REVISION) ||
      !AddAccessAllowedAce(acl, ACL_REVISION, FILE_ALL_ACCESS, sid) ||
      !InitializeSecurityDescriptor(&absolute, SECURITY_DESCRIPTOR_REVISION) ||
      !SetSecurityDescriptorDacl(&absolute, TRUE, acl, FALSE) ||
      !SetSecurityDescriptorControl(&absolute, SE_DACL_PROTECTED, SE_DACL_PROTECTED)) {
    return std::unexpected(last_error());
  }
  // The self-relative form carries its access list inside, so the bytes stand on their own.
  DWORD length = 0;
  // This sizing call fails by design and only fills in length.
  MakeSelfRelativeSD(&absolute, nullptr, &length);
  std::vector<unsigned char> descriptor(length);
  if (length == 0 || !MakeSelfRelativeSD(&absolute, descriptor.data(), &length)) {
    return std::unexpected(last_error());
  }
  return descriptor;
}

std::error_code restrict_to(std::uintptr_t file, const std::vector<unsigned char>& descriptor) {
  BOOL present = FALSE;
  BOOL defaulted = FALSE;
  PACL acl = nullptr;
  if (!GetSecurityDescriptorDacl(const_cast<unsigned char*>(descriptor.data()), &present, &acl,
                                 &defaulted)) {
    return last_error();
  }
  // SetSecurityInfo returns its error rather than setting the thread's last error, which after
  // CREATE_ALWAYS on an existing file still says "already exists".
  const DWORD result =
      SetSecurityInfo(reinterpret_cast<HANDLE>(file), SE_FILE_OBJECT,
                      DACL_SECURITY_INFORMATION | PROTECTED_DACL_SECURITY_INFORMATION, nullptr,
                      nullptr, acl, nullptr);
  return result == ERROR_SUCCESS ? std::error_code() : system_error_code(result);
}

}  // namespace qv::platform
