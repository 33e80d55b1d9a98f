// Security descriptors and the privileges that restoring them needs.
#include "platform/win32/win32_convert.h"

namespace os {

namespace {

// Enables one privilege of token: true only when the system really granted it.
bool enable_privilege(HANDLE token, const char* privilege) {
  TOKEN_PRIVILEGES privileges;
  privileges.PrivilegeCount = 1;
  privileges.Privileges[0].Attributes = SE_PRIVILEGE_ENABLED;
  if (!LookupPrivilegeValueA(nullptr, privilege, &privileges.Privileges[0].Luid)) return false;
  // Success with ERROR_NOT_ALL_ASSIGNED means the privilege was not held.
  if (!AdjustTokenPrivileges(token, FALSE, &privileges, 0, nullptr, nullptr)) return false;
  return GetLastError() == ERROR_SUCCESS;
}

}  // namespace

bool has_ntfs_records() { return true; }

bool enable_privileges() {
  HANDLE token;
  if (!OpenProcessToken(GetCurrentProcess(), TOKEN_ADJUST_PRIVILEGES, &token)) return false;
  bool security = enable_privilege(token, "SeSecurityPrivilege");
  enable_privilege(token, "SeRestorePrivilege");
  CloseHandle(token);
  return security;
}

bool valid_security_descriptor(const u8* descriptor, u32 size) {
  auto* sd = reinterpret_cast<PSECURITY_DESCRIPTOR>(const_cast<u8*>(descriptor));
  if (!IsValidSecurityDescriptor(sd)) return false;
  return GetSecurityDescriptorLength(sd) <= size;
}

bool set_file_security(const char* name, u32 information, const u8* descriptor) {
  auto* sd = reinterpret_cast<PSECURITY_DESCRIPTOR>(const_cast<u8*>(descriptor));
  return SetFileSecurityA(name, information, sd) != FALSE;
}

bool set_file_security(const wchar* name, u32 information, const u8* descriptor) {
  auto* sd = reinterpret_cast<PSECURITY_DESCRIPTOR>(const_cast<u8*>(descriptor));
  return SetFileSecurityW(win32_text(name), information, sd) != FALSE;
}

}  // namespace os
