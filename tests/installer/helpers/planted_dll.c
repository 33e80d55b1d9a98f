/* A library planted beside an installer under a system library's name: when
   anything loads it, it writes "planted-dll-loaded" into the current folder
   and into the folder it sits in. */
#include <windows.h>

static void mark(const char* folder) {
  char path[MAX_PATH + 32];
  lstrcpynA(path, folder, MAX_PATH);
  lstrcatA(path, "planted-dll-loaded");
  HANDLE file = CreateFileA(path, GENERIC_WRITE, 0, NULL, CREATE_ALWAYS, 0, NULL);
  if (file != INVALID_HANDLE_VALUE) CloseHandle(file);
}

BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID reserved) {
  (void)reserved;
  if (reason == DLL_PROCESS_ATTACH) {
    char folder[MAX_PATH];
    DWORD length = GetModuleFileNameA(instance, folder, MAX_PATH);
    while (length > 0 && folder[length - 1] != '\\') length--;
    folder[length] = 0;
    mark(folder);
    mark(".\\");
  }
  return TRUE;
}
