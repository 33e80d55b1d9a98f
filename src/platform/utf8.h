// UTF-8 and UTF-16 code points, for the conversions that are the system's own.
#pragma once

#include "platform/base.h"

constexpr u32 REPLACEMENT_CHARACTER = 0xFFFD;

// Writes the UTF-8 form of code point c (at most 4 bytes) at out; returns the count.
inline int encode_utf8(u32 c, char* out) {
  if (c < 0x80) {
    out[0] = char(c);
    return 1;
  }
  int n = c < 0x800 ? 2 : c < 0x10000 ? 3 : 4;
  static const u8 lead[5] = {0, 0, 0xC0, 0xE0, 0xF0};
  for (int i = n - 1; i > 0; i--, c >>= 6) out[i] = char(0x80 | (c & 0x3F));
  out[0] = char(lead[n] | c);
  return n;
}

// The code point at p in terminated UTF-16 text, a surrogate pair counting as
// one and a lone surrogate giving U+FFFD; p moves past it.
inline u32 next_utf16(const wchar*& p) {
  u32 c = *p++;
  if (c >= 0xD800 && c < 0xDC00 && *p >= 0xDC00 && *p < 0xE000) return 0x10000 + ((c - 0xD800) << 10) + (*p++ - 0xDC00);
  return c >= 0xD800 && c < 0xE000 ? REPLACEMENT_CHARACTER : c;
}
