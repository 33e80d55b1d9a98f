// Character sets of the POSIX backend: the "ANSI" code page is UTF-8 and the
// "OEM" code page is CP437.
#include <errno.h>
#include <stdio.h>
#include <string.h>
#include <sys/stat.h>

#include <string>

#include "platform/os.h"
#include "platform/posix/cp437.h"
#include "platform/posix/posix_names.h"
#include "platform/utf8.h"

namespace os {

namespace {

// Each thread keeps its own last error.
thread_local u32 last_error_code = 0;

// wvsprintfA writes at most this many bytes, terminator included; cutting
// here too keeps long texts alike on both backends.
constexpr int WVSPRINTF_LIMIT = 1024;

bool parent_folder_exists(const std::string& path) {
  // Trailing slashes are skipped, so "a/b/" tests "a/".
  size_t last = path.find_last_not_of('/');
  if (last == std::string::npos) return true;  // the root
  size_t slash = path.rfind('/', last);
  if (slash == std::string::npos) return true;  // the current folder
  struct stat st;
  // The parent is tested with its slash kept: "a/b/c" stats "a/b/".
  return stat(path.substr(0, slash + 1).c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// Simple case folding: ASCII, Latin-1, Latin Extended-A, Greek and Cyrillic.
u32 fold_case(u32 c) {
  if (c >= 'a' && c <= 'z') return c - 32;
  if (c < 0x80) return c;
  // Latin-1 small letters move down 32. 0xF7 is excluded, and 0xFF is left unchanged.
  if ((c >= 0xE0 && c <= 0xFE && c != 0xF7)) return c - 32;
  // In these ranges capitals are even and small letters odd, so clearing bit 0 folds them.
  if ((c >= 0x100 && c <= 0x137) || (c >= 0x14A && c <= 0x177)) return c & ~1u;
  // Here capitals are odd and small letters even, so an even code point drops by one.
  if ((c >= 0x139 && c <= 0x148) || (c >= 0x179 && c <= 0x17E)) return (c & 1) ? c : c - 1;
  // Greek small letters move down 32. Final sigma (0x3C2) is excluded and folds only to itself.
  if (c >= 0x3B1 && c <= 0x3C9 && c != 0x3C2) return c - 32;
  if (c >= 0x430 && c <= 0x44F) return c - 32;
  // This Cyrillic block maps 80 down, so 0x450 becomes 0x400.
  if (c >= 0x450 && c <= 0x45F) return c - 80;
  return c;
}

}  // namespace

u32 last_error() { return last_error_code; }
void set_last_error(u32 code) { last_error_code = code; }

void set_error_from_errno() {
  switch (errno) {
    case ENOENT:
      last_error_code = ERR_FILE_NOT_FOUND;
      break;
    case ENOTDIR:
      last_error_code = ERR_PATH_NOT_FOUND;
      break;
    case EEXIST:
      last_error_code = ERR_ALREADY_EXISTS;
      break;
    case EACCES:
    case EPERM:
    case EISDIR:
    case EROFS:
      last_error_code = ERR_ACCESS_DENIED;
      break;
    default:
      // Other errno values are kept apart by setting bit 29.
      last_error_code = 0x20000000u | u32(errno);  // outside the Win32 range
  }
}

void set_error_from_errno(const std::string& path) {
  // errno is saved because the stat inside parent_folder_exists may overwrite it.
  int error = errno;
  if (error == ENOENT && !parent_folder_exists(path)) {
    last_error_code = ERR_PATH_NOT_FOUND;
    return;
  }
  errno = error;
  set_error_from_errno();
}

u32 decode_utf8(const char*& p, const char* end) {
  u8 b = u8(*p++);
  if (b < 0x80) return b;
  // extra is the count of continuation bytes that the lead byte announces. A lone continuation
  // byte (0x80–0xBF) gives -1.
  int extra = b >= 0xF0 && b < 0xF8 ? 3 : b >= 0xE0 ? 2 : b >= 0xC0 ? 1 : -1;
  if (extra < 0 || b >= 0xF8) return REPLACEMENT_CHARACTER;
  // 0x3F >> extra keeps the lead byte's payload bits: 5 for two bytes, 4 for three, 3 for four.
  u32 c = b & (0x3F >> extra);
  for (int i = 0; i < extra; i++) {
    // A bad continuation byte is not consumed, so it is decoded again as the next character.
    if (p >= end || (u8(*p) & 0xC0) != 0x80) return REPLACEMENT_CHARACTER;
    c = c << 6 | (u8(*p++) & 0x3F);
  }
  // Values above 0x10FFFF are replaced; for example, F4 90 80 80 decodes to 0x110000.
  return c > 0x10FFFF ? REPLACEMENT_CHARACTER : c;
}

void append_utf8(std::string& out, u32 c) {
  char bytes[4];
  out.append(bytes, size_t(encode_utf8(c, bytes)));
}

static std::string utf8_of(const wchar* text) {
  std::string out;
  for (const wchar* p = text; *p;) append_utf8(out, next_utf16(p));
  return out;
}

std::string posix_path(const char* name) {
  std::string path(name);
  for (char& c : path)
    if (c == '\\') c = '/';
  return path;
}

std::string posix_path(const wchar* name) { return posix_path(utf8_of(name).c_str()); }

bool ansi_to_wide(const char* text, wchar* out, int units) {
  const char* end = text + strlen(text);
  int n = 0;
  for (const char* p = text; p < end;) {
    u32 c = decode_utf8(p, end);
    int need = c >= 0x10000 ? 2 : 1;
    // need counts one unit for the character and a second for a surrogate pair, and >= keeps room
    // for the terminator. When the text does not fit, false is returned.
    if (n + need >= units) return false;
    if (need == 2) {
      // This builds a surrogate pair: U+1F600 gives D83D then DE00.
      out[n++] = wchar(0xD800 + ((c - 0x10000) >> 10));
      out[n++] = wchar(0xDC00 + (c & 0x3FF));
    } else {
      out[n++] = wchar(c);
    }
  }
  if (n >= units) return false;
  out[n] = 0;
  return true;
}

bool wide_to_ansi(const wchar* text, char* out, int bytes) {
  std::string utf8 = utf8_of(text);
  if (int(utf8.size()) + 1 > bytes) return false;
  memcpy(out, utf8.c_str(), utf8.size() + 1);
  return true;
}

void oem_to_ansi(const char* in, char* out, int out_size) {
  if (out_size <= 0) return;
  std::string result;
  for (const u8* p = reinterpret_cast<const u8*>(in); *p; p++) {
    std::string one;
    // Bytes from 0x80 up are mapped through the cp437_high table.
    append_utf8(one, *p < 0x80 ? *p : cp437_high[*p - 0x80]);
    // A character that would not fit along with the terminator ends the copy, so a multibyte
    // sequence is never split.
    if (int(result.size() + one.size()) + 1 > out_size) break;
    result += one;
  }
  memcpy(out, result.c_str(), result.size() + 1);
}

void ansi_to_oem(const char* in, char* out, int out_size) {
  if (out_size <= 0) return;
  std::string result;
  const char* end = in + strlen(in);
  // Each character gives one byte, and the loop stops when only room for the terminator is left.
  for (const char* p = in; p < end && int(result.size()) + 1 < out_size;) {
    int b = cp437_from_unicode(decode_utf8(p, end));
    // A character with no CP437 form becomes '?'.
    result += char(b < 0 ? '?' : b);
  }
  memcpy(out, result.c_str(), result.size() + 1);
}

// Only ASCII letters are raised.
u8 char_upper(u8 c) { return c >= 'a' && c <= 'z' ? u8(c - 32) : c; }

int compare_nocase(const char* a, int a_len, const char* b, int b_len) {
  // A given length still ends at a terminator: nothing past it may be read.
  const char* a_end = a + (a_len < 0 ? strlen(a) : strnlen(a, size_t(a_len)));
  const char* b_end = b + (b_len < 0 ? strlen(b) : strnlen(b, size_t(b_len)));
  while (a < a_end && b < b_end) {
    // Both sides are decoded and folded per character, so "é" and "É" compare equal.
    u32 x = fold_case(decode_utf8(a, a_end)), y = fold_case(decode_utf8(b, b_end));
    if (x != y) return x < y ? -1 : 1;
  }
  // When one string is a prefix of the other, the longer one sorts after.
  if (a < a_end) return 1;
  return b < b_end ? -1 : 0;
}

bool is_dbcs_lead_byte(u8) { return false; }

int ansi_max_char_size() { return 4; }

int vformat(char* out, int size, const char* pattern, va_list args) {
  if (size <= 0) return 0;
  // The output is capped at the limit even when the buffer is larger.
  if (size > WVSPRINTF_LIMIT) size = WVSPRINTF_LIMIT;
  int n = vsnprintf(out, size_t(size), pattern, args);
  // vsnprintf returns the full length, which is clamped to what was written. For example, size 8
  // and a 20-character result return 7.
  return n < 0 ? 0 : n >= size ? size - 1 : n;
}

}  // namespace os
