// The final name of a file or folder; Windows Vista and later only, so the
// call is looked up when needed.
#include "platform/win32/win32_convert.h"

namespace os {

bool final_path_name(const char* name, char* out, u32 size) {
  using GetFinalPath = DWORD(WINAPI*)(HANDLE, LPSTR, DWORD, DWORD);
  auto get_final_path = reinterpret_cast<GetFinalPath>(
      reinterpret_cast<void*>(GetProcAddress(GetModuleHandleA("kernel32.dll"), "GetFinalPathNameByHandleA")));
  if (!get_final_path) return false;
  HANDLE h = CreateFileA(name, 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                         FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (h == INVALID_HANDLE_VALUE) return false;
  char final_name[MAX_PATH * 4];
  DWORD length = get_final_path(h, final_name, sizeof final_name, 0 /* FILE_NAME_NORMALIZED, VOLUME_NAME_DOS */);
  CloseHandle(h);
  if (length == 0 || length >= sizeof final_name) return false;
  // The result starts with the "\\?\" of long names, which callers do not expect.
  const char* plain = final_name;
  if (plain[0] == '\\' && plain[1] == '\\' && plain[2] == '?' && plain[3] == '\\') plain += 4;
  u32 plain_size = u32(lstrlenA(plain)) + 1;
  if (plain_size > size) return false;
  CopyMemory(out, plain, plain_size);
  return true;
}

}  // namespace os
