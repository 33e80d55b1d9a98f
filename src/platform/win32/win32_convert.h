// Conversions between the types of os.h and those of the Win32 API, shared
// by the Win32 backend only.
#pragma once

#include "platform/os.h"

static_assert(os::OPEN_ONLY == 0 && os::CREATE_OR_TRUNCATE == 1 && os::CREATE_ONLY_NEW == 2,
              "Disposition indexes a table");

#define WIN32_LEAN_AND_MEAN
#include <windows.h>

namespace os {

// Wide names are passed to the W calls as they are.
static_assert(sizeof(wchar_t) == sizeof(wchar), "wchar_t must be a UTF-16 code unit");

inline HANDLE win32_handle(Handle h) { return reinterpret_cast<HANDLE>(h); }
inline Handle os_handle(HANDLE h) { return reinterpret_cast<Handle>(h); }
inline const wchar_t* win32_text(const wchar* text) { return reinterpret_cast<const wchar_t*>(text); }

inline FILETIME win32_filetime(u64 time) {
  FILETIME t;
  t.dwLowDateTime = DWORD(time);
  t.dwHighDateTime = DWORD(time >> 32);
  return t;
}
inline u64 os_filetime(const FILETIME& t) { return u64(t.dwHighDateTime) << 32 | t.dwLowDateTime; }

// Copies a terminated text into room for capacity units, cutting and terminating it.
template <class Out, class In>
void copy_text(Out* out, size_t capacity, const In* in) {
  size_t n = 0;
  for (; n + 1 < capacity && in[n]; n++) out[n] = Out(in[n]);
  out[n] = 0;
}

}  // namespace os
