// Files by handle: CreateFile and the calls on an open file.
#include "platform/win32/win32_convert.h"

namespace os {

namespace {

// Indexed by Disposition.
constexpr DWORD creation_dispositions[] = {OPEN_EXISTING, CREATE_ALWAYS, CREATE_NEW};

DWORD move_method(SeekMethod method) {
  return method == FROM_BEGIN ? FILE_BEGIN : method == FROM_CURRENT ? FILE_CURRENT : FILE_END;
}

DWORD desired_access(u32 access) {
  return (access & ACCESS_READ ? GENERIC_READ : 0) | (access & ACCESS_WRITE ? GENERIC_WRITE : 0);
}

DWORD share_mode(u32 share) {
  return (share & SHARE_READ ? FILE_SHARE_READ : 0) | (share & SHARE_WRITE ? FILE_SHARE_WRITE : 0);
}

DWORD flags_and_attributes(u32 flags) {
  return (flags & FLAG_SEQUENTIAL_SCAN ? FILE_FLAG_SEQUENTIAL_SCAN : 0) |
         (flags & FLAG_BACKUP_SEMANTICS ? FILE_FLAG_BACKUP_SEMANTICS : 0);
}

const FILETIME* optional_filetime(const u64* time, FILETIME* storage) {
  if (!time) return nullptr;
  *storage = win32_filetime(*time);
  return storage;
}

}  // namespace

Handle create_file(const char* name, u32 access, u32 share, Disposition disposition, u32 flags) {
  return os_handle(CreateFileA(name, desired_access(access), share_mode(share), nullptr,
                               creation_dispositions[disposition], flags_and_attributes(flags), nullptr));
}

Handle create_file(const wchar* name, u32 access, u32 share, Disposition disposition, u32 flags) {
  return os_handle(CreateFileW(win32_text(name), desired_access(access), share_mode(share), nullptr,
                               creation_dispositions[disposition], flags_and_attributes(flags), nullptr));
}

bool read_file(Handle h, void* buffer, u32 count, u32* done) {
  DWORD n = 0;
  BOOL ok = ReadFile(win32_handle(h), buffer, count, &n, nullptr);
  *done = n;
  return ok != FALSE;
}

// WriteFile may report success for fewer bytes than asked when the disk fills
// up: the rest is written again, and a write that makes no progress fails.
bool write_file(Handle h, const void* data, u32 count, u32* done) {
  const u8* p = static_cast<const u8*>(data);
  *done = 0;
  while (*done < count) {
    DWORD n = 0;
    if (!WriteFile(win32_handle(h), p + *done, count - *done, &n, nullptr)) return false;
    if (n == 0) {
      SetLastError(ERROR_DISK_FULL);
      return false;
    }
    *done += n;
  }
  return true;
}

bool set_file_pointer(Handle h, i64 offset, SeekMethod method, i64* new_position) {
  LONG high = LONG(offset >> 32);
  // A low part of 0xFFFFFFFF is a valid position; only a set error makes it a failure.
  SetLastError(NO_ERROR);
  DWORD low = SetFilePointer(win32_handle(h), LONG(offset), &high, move_method(method));
  if (low == INVALID_SET_FILE_POINTER && GetLastError() != NO_ERROR) return false;
  *new_position = i64(u64(u32(high)) << 32 | low);
  return true;
}

bool set_end_of_file(Handle h) { return SetEndOfFile(win32_handle(h)) != FALSE; }

bool close_handle(Handle h) { return CloseHandle(win32_handle(h)) != FALSE; }

bool is_char_device_or_pipe(Handle h) {
  DWORD type = GetFileType(win32_handle(h));
  return type == FILE_TYPE_CHAR || type == FILE_TYPE_PIPE;
}

bool set_file_time(Handle h, const u64* created, const u64* accessed, const u64* modified) {
  FILETIME c, a, m;
  return SetFileTime(win32_handle(h), optional_filetime(created, &c), optional_filetime(accessed, &a),
                     optional_filetime(modified, &m)) != FALSE;
}

}  // namespace os
