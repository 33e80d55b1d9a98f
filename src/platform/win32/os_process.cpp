// Process services, the error code, string resources and random bytes.
#include "platform/win32/win32_convert.h"
// RtlGenRandom; needs the types of windows.h first.
#include <ntsecapi.h>

namespace os {

u32 last_error() { return GetLastError(); }
void set_last_error(u32 code) { SetLastError(code); }

const char* command_line() { return GetCommandLineA(); }

namespace {

// A cut path names another file, and older systems leave it unterminated.
template <class C>
u32 checked_length(DWORD length, C* out, u32 size) {
  // Zero is failure, and a length equal to size means the name was cut to fit. Both leave out
  // empty and return 0: with size 10, a 15-character path gives length 10.
  if (length == 0 || length >= size) {
    out[0] = 0;
    return 0;
  }
  return length;
}

}  // namespace

u32 module_file_name(char* out, u32 size) {
  // With size 0 there is no room even for the terminator that checked_length writes.
  if (size == 0) return 0;
  return checked_length(GetModuleFileNameA(nullptr, out, size), out, size);
}

u32 module_file_name(wchar* out, u32 size) {
  if (size == 0) return 0;
  return checked_length(GetModuleFileNameW(nullptr, reinterpret_cast<wchar_t*>(out), size), out, size);
}

bool set_environment_variable(const char* name, const char* value) {
  return SetEnvironmentVariableA(name, value) != FALSE;
}

int nt_major_version() {
  OSVERSIONINFOA info;
  static_assert(sizeof info == 148, "the size that every Windows version accepts");
  info.dwOSVersionInfoSize = sizeof info;
  if (!GetVersionExA(&info)) return 0;
  // The result is 0 for a platform outside the NT line or when the query fails, so a nonzero value
  // means the NT line.
  return info.dwPlatformId == VER_PLATFORM_WIN32_NT ? int(info.dwMajorVersion) : 0;
}

void exit_process(int code) { ExitProcess(UINT(code)); }

void debug_output(const char* text) { OutputDebugStringA(text); }

int load_string(int id, char* out, int size) {
  if (size <= 0) return 0;
  // Cleared first, so a zero return still leaves an empty terminated text.
  out[0] = 0;
  return LoadStringA(GetModuleHandleA(nullptr), UINT(id), out, size);
}

bool random_bytes(void* out, u32 count) { return RtlGenRandom(out, count) != FALSE; }

// The system commits the pages zero-filled and read-write. The result is null on failure.
void* alloc_pages(size_t size) { return VirtualAlloc(nullptr, size, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE); }

void free_pages(void* pages, size_t) {
  // MEM_RELEASE needs size 0 and frees the whole region reserved by alloc_pages, so the size
  // argument is not used.
  if (pages) VirtualFree(pages, 0, MEM_RELEASE);
}

}  // namespace os
