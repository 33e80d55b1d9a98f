#include "platform/security.h"

#include "platform/os.h"
#include "platform/system.h"

namespace {

// OWNER, GROUP and DACL security information; SACL with the security privilege.
constexpr u32 SECURITY_BASIC = 7;
constexpr u32 SECURITY_SACL = 8;

bool privileges_attempted = false;
bool security_privilege = false;

}  // namespace

bool ntfs_records_supported() { return os::has_ntfs_records() && nt_major_version() != 0; }

bool EnableSecurityPrivileges() {
  if (!privileges_attempted) {
    privileges_attempted = true;
    security_privilege = os::enable_privileges();
  }
  return security_privilege;
}

bool set_file_security(const char* name, const wchar* wide_name, const u8* descriptor, u32 size) {
  if (size < MIN_SECURITY_DESCRIPTOR || !os::valid_security_descriptor(descriptor, size)) return false;
  u32 information = SECURITY_BASIC | (EnableSecurityPrivileges() ? SECURITY_SACL : 0);
  if (use_wide_name(wide_name)) return os::set_file_security(wide_name, information, descriptor);
  return os::set_file_security(name, information, descriptor);
}
