/*
 * Checks that a self-relative security descriptor's own structure lies inside its buffer, then
 * applies it to a file. descriptor_fits reads the header and passes each of its four offsets to
 * sid_fits or acl_fits, which read only bytes already shown to be in range. The system's own
 * validity check runs only after that. EnableSecurityPrivileges tries once and keeps the result in
 * two flags.
 */
#include "platform/security.h"

#include "platform/os.h"
#include "platform/system.h"

namespace {

// OWNER, GROUP and DACL security information; SACL with the security privilege.
constexpr u32 SECURITY_BASIC = 7;
constexpr u32 SECURITY_SACL = 8;

constexpr u16 SE_SELF_RELATIVE = 0x8000;
constexpr u32 SID_HEADER = 8;
constexpr u32 MAX_SUB_AUTHORITIES = 15;
constexpr u32 ACL_HEADER = 8;
constexpr u32 ACE_HEADER = 4;

u32 get4(const u8* p) { return u32(p[0]) | u32(p[1]) << 8 | u32(p[2]) << 16 | u32(p[3]) << 24; }

// A SID at offset: its header and its sub-authorities inside the descriptor.
bool sid_fits(const u8* d, u32 size, u32 offset) {
  if (offset == 0) return true;
  // Offset 0 means absent and passes. Below 20 the SID would overlap the fixed header.
  // descriptor_fits has already checked that size is at least 20, so size - 8 cannot wrap.
  if (offset < MIN_SECURITY_DESCRIPTOR || offset > size - SID_HEADER) return false;
  u32 count = d[offset + 1];
  // Revision byte 1, with the sub-authority count at offset+1. For example, a count of 2 needs 8 +
  // 4*2 = 16 bytes from offset.
  return d[offset] == 1 && count <= MAX_SUB_AUTHORITIES && SID_HEADER + 4 * count <= size - offset;
}

u32 get2(const u8* p) { return u32(p[0]) | u32(p[1]) << 8; }

// An ACL at offset: its stated size inside the descriptor, its entries inside that.
bool acl_fits(const u8* d, u32 size, u32 offset) {
  if (offset == 0) return true;
  if (offset < MIN_SECURITY_DESCRIPTOR || offset > size - ACL_HEADER) return false;
  u32 acl_size = get2(d + offset + 2);
  if (acl_size < ACL_HEADER || acl_size > size - offset) return false;
  u32 at = ACL_HEADER;
  for (u32 count = get2(d + offset + 4); count > 0; count--) {
    // at never passes acl_size, because each entry must fit in what remains. With acl_size 28 and
    // two 10-byte entries, at goes 8, 18, 28, and a third stated entry fails here.
    if (acl_size - at < ACE_HEADER) return false;
    u32 ace_size = get2(d + offset + at + 2);
    if (ace_size < ACE_HEADER || ace_size > acl_size - at) return false;
    at += ace_size;
  }
  return true;
}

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

bool descriptor_fits(const u8* d, u32 size) {
  if (size < MIN_SECURITY_DESCRIPTOR || d[0] != 1) return false;
  u16 control = u16(d[2] | d[3] << 8);
  if (!(control & SE_SELF_RELATIVE)) return false;
  // The owner and group SID offsets are at 4 and 8, and the ACL offsets at 12 and 16, all
  // little-endian.
  return sid_fits(d, size, get4(d + 4)) && sid_fits(d, size, get4(d + 8)) && acl_fits(d, size, get4(d + 12)) &&
         acl_fits(d, size, get4(d + 16));
}

bool set_file_security(const char* name, const wchar* wide_name, const u8* descriptor, u32 size) {
  if (!descriptor_fits(descriptor, size) || !os::valid_security_descriptor(descriptor, size)) return false;
  // This is 7, or 15 once the security privilege has been granted.
  u32 information = SECURITY_BASIC | (EnableSecurityPrivileges() ? SECURITY_SACL : 0);
  if (use_wide_name(wide_name)) return os::set_file_security(wide_name, information, descriptor);
  return os::set_file_security(name, information, descriptor);
}
