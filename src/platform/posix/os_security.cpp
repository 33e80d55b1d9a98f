// POSIX files have no NTFS security descriptors or streams: nothing is restored.
#include "platform/os.h"

namespace os {

bool has_ntfs_records() { return false; }
bool enable_privileges() { return false; }
bool valid_security_descriptor(const u8*, u32) { return false; }
bool set_file_security(const char*, u32, const u8*) { return false; }
bool set_file_security(const wchar*, u32, const u8*) { return false; }

}  // namespace os
