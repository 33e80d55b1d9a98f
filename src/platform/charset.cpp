#include "platform/charset.h"

#include "platform/os.h"
#include "platform/text.h"

DbcsTable dbcs_table;

void build_dbcs_table() {
  // Lead bytes are recorded only on multi-byte code pages, so next_char
  // steps by single bytes everywhere else.
  dbcs_table.dbcs_mode = os::ansi_max_char_size() > 1;
  for (int b = 0; b < 256; b++) dbcs_table.is_lead[b] = dbcs_table.dbcs_mode && os::is_dbcs_lead_byte(u8(b));
}

bool to_wide(const char* narrow, wchar* wide, int units) { return os::ansi_to_wide(narrow, wide, units); }

bool to_narrow(const wchar* wide, char* narrow, int bytes) { return os::wide_to_ansi(wide, narrow, bytes); }

void oem_to_ansi(const char* src, char* dst) { os::oem_to_ansi(src, dst, NAME_SIZE); }

void ansi_to_oem(const char* src, char* dst) { os::ansi_to_oem(src, dst, NAME_SIZE); }

const char* oem_to_ansi_for_display(const char* src) {
  static char display[NAME_SIZE];
  oem_to_ansi(src, display);
  return display;
}

u8 oem_upper_char(u8 c) {
  // One OEM byte may become several ANSI bytes where ANSI is a multi-byte
  // code page; upper-casing each leaves the non-ASCII ones as they are.
  char oem[2] = {char(c), 0};
  char ansi[8];
  os::oem_to_ansi(oem, ansi, sizeof ansi);
  for (char* p = ansi; *p; p++) *p = char(os::char_upper(u8(*p)));
  os::ansi_to_oem(ansi, oem, sizeof oem);
  return u8(oem[0]);
}

void wide_to_le_bytes(const wchar* wide, u8* bytes, size_t count) {
  for (size_t i = 0; i < count; i++) {
    bytes[2 * i] = u8(wide[i]);
    bytes[2 * i + 1] = u8(wide[i] >> 8);
    if (wide[i] == 0) break;
  }
}

void le_bytes_to_wide(const u8* bytes, wchar* wide, size_t count) {
  for (size_t i = 0; i < count; i++) {
    wide[i] = wchar(bytes[2 * i] | bytes[2 * i + 1] << 8);
    if (wide[i] == 0) break;
  }
}

namespace {

bool is_continuation(u8 b) { return (b & 0xC0) == 0x80; }

// Reads the continuation bytes of one sequence into *c; false at the first
// byte that is not one (the terminator included), so nothing past it is read.
bool read_continuations(const u8*& src, int count, u32* c) {
  for (int i = 0; i < count; i++) {
    if (!is_continuation(*src)) return false;
    *c = *c << 6 | (*src++ & 0x3F);
  }
  return true;
}

int bounded_length(const char* text, int limit) {
  int n = 0;
  while (n < limit && text[n]) n++;
  return n;
}

}  // namespace

void utf8_to_wide(const char* text, wchar* dst, int units) {
  if (units <= 0) return;
  const u8* src = reinterpret_cast<const u8*>(text);
  int room = units - 1;  // one unit stays for the terminator
  wchar* out = dst;
  while (*src) {
    u8 b = *src++;
    u32 c;
    int extra;
    if (b < 0x80) {
      c = b, extra = 0;
    } else if (b >> 5 == 6) {
      c = b & 0x1F, extra = 1;
    } else if (b >> 4 == 14) {
      c = b & 0x0F, extra = 2;
    } else if (b >> 3 == 30) {
      c = b & 0x07, extra = 3;
    } else {
      break;  // a lone continuation byte, or 0xF8-0xFF
    }
    if (!read_continuations(src, extra, &c)) break;
    if (--room < 0) break;
    if (c <= 0xFFFF) {
      *out++ = wchar(c);
      continue;
    }
    // Never half a surrogate pair: both units fit or neither is stored.
    if (--room < 0 || c > 0x10FFFF) break;
    *out++ = wchar(0xD800 + ((c - 0x10000) >> 10));
    *out++ = wchar(0xDC00 + (c & 0x3FF));
  }
  *out = 0;
}

const char* find_char(const char* text, char c) {
  for (const char* p = text; *p; p = next_char(p))
    if (*p == c) return p;
  return nullptr;
}

const char* find_last_char(const char* text, char c) {
  const char* found = nullptr;
  for (const char* p = text; *p; p = next_char(p))
    if (*p == c) found = p;
  return found;
}

int compare_nocase(const char* a, const char* b) { return os::compare_nocase(a, -1, b, -1); }

int compare_nocase_n(const char* a, const char* b, int n) {
  // Lengths are bounded here so that no comparison reads past a terminator.
  int a_length = bounded_length(a, n), b_length = bounded_length(b, n);
  int result = os::compare_nocase(a, a_length, b, b_length);
  if (result == 0 && (a_length < n || b_length < n)) result = a_length < b_length ? -1 : 1;
  return result;
}

bool is_plain_ascii(const char* text) {
  for (; *text; text++)
    if (u8(*text) < 32 || u8(*text) > 127) return false;
  return true;
}

bool is_plain_ascii(const wchar* text) {
  for (; *text; text++)
    if (*text < 32 || *text > 127) return false;
  return true;
}
