// Character sets, comparison and formatting, all by the system's code pages.
#include "platform/win32/win32_convert.h"

namespace os {

namespace {

// wvsprintfA writes at most this many bytes, terminator included, and takes no buffer size.
constexpr int WVSPRINTF_LIMIT = 1024;

// The length of text, counting at most limit bytes, so that nothing past its terminator is read.
int bounded_length(const char* text, int limit) {
  int n = 0;
  while (n < limit && text[n]) n++;
  return n;
}

}  // namespace

bool ansi_to_wide(const char* text, wchar* out, int units) {
  return MultiByteToWideChar(CP_ACP, 0, text, -1, reinterpret_cast<wchar_t*>(out), units) != 0;
}

bool wide_to_ansi(const wchar* text, char* out, int bytes) {
  return WideCharToMultiByte(CP_ACP, 0, win32_text(text), -1, out, bytes, nullptr, nullptr) != 0;
}

void oem_to_ansi(const char* in, char* out, int out_size) {
  if (out_size <= 0) return;
  int n = bounded_length(in, out_size - 1);
  OemToCharBuffA(in, out, DWORD(n));
  out[n] = 0;
}

void ansi_to_oem(const char* in, char* out, int out_size) {
  if (out_size <= 0) return;
  int n = bounded_length(in, out_size - 1);
  CharToOemBuffA(in, out, DWORD(n));
  out[n] = 0;
}

// CharUpperA takes a single character in the low word of its pointer argument.
u8 char_upper(u8 c) { return u8(reinterpret_cast<uintptr_t>(CharUpperA(reinterpret_cast<char*>(uintptr_t(c))))); }

int compare_nocase(const char* a, int a_len, const char* b, int b_len) {
  // CompareStringA would read a given length whole, past a terminator inside it.
  if (a_len >= 0) a_len = bounded_length(a, a_len);
  if (b_len >= 0) b_len = bounded_length(b, b_len);
  int result = CompareStringA(LOCALE_USER_DEFAULT, NORM_IGNORECASE | SORT_STRINGSORT, a, a_len, b, b_len);
  return result == 0 ? -1 : result - CSTR_EQUAL;  // a failed comparison counts as different
}

bool is_dbcs_lead_byte(u8 c) { return IsDBCSLeadByte(c) != FALSE; }

int ansi_max_char_size() {
  CPINFO info;
  return GetCPInfo(CP_ACP, &info) ? int(info.MaxCharSize) : 1;
}

int vformat(char* out, int size, const char* pattern, va_list args) {
  if (size <= 0) return 0;
  char formatted[WVSPRINTF_LIMIT + 1];
  wvsprintfA(formatted, pattern, args);
  formatted[WVSPRINTF_LIMIT] = 0;
  int n = bounded_length(formatted, size - 1);
  CopyMemory(out, formatted, n);
  out[n] = 0;
  return n;
}

}  // namespace os
