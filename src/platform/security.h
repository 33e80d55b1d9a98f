// NTFS security descriptors and alternate data streams, as extraction
// restores them. Only the NT line has them; elsewhere they are not restored.
#pragma once

#include "platform/base.h"

// The smallest self-relative security descriptor: its fixed header.
constexpr u32 MIN_SECURITY_DESCRIPTOR = 20;

// True where files carry security descriptors and streams.
bool ntfs_records_supported();
// Enables the security and restore privileges, once per process: true when
// the security privilege (needed to set system ACLs) was granted.
bool EnableSecurityPrivileges();
// The descriptor's own structure lies within its size bytes: revision 1,
// self-relative, and the owner and group SIDs and the two ACLs it points at
// whole inside. The system's own check reads wherever the offsets point.
bool descriptor_fits(const u8* descriptor, u32 size);
// Applies a self-relative descriptor to the named file. A descriptor that is
// shorter than its header, that the system finds invalid or whose stated
// length exceeds size is refused (false) without being applied.
bool set_file_security(const char* name, const wchar* wide_name, const u8* descriptor, u32 size);
