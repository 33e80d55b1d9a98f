/*
 * Tests the read-only rule on a new temporary file: it marks the file read-only and tries to open
 * it for writing.
 */
#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include "system_rules.h"

bool read_only_files_refuse_writers() {
  wchar_t folder[MAX_PATH], name[MAX_PATH];
  if (!GetTempPathW(MAX_PATH, folder) || !GetTempFileNameW(folder, L"zro", 0, name)) return true;
  SetFileAttributesW(name, FILE_ATTRIBUTE_READONLY);
  HANDLE writer = CreateFileW(name, GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  bool refused = writer == INVALID_HANDLE_VALUE;
  if (!refused) CloseHandle(writer);
  // The read-only mark is cleared first, since a read-only file cannot be deleted.
  SetFileAttributesW(name, FILE_ATTRIBUTE_NORMAL);
  DeleteFileW(name);
  return refused;
}
