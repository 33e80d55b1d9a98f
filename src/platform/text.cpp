/*
 * Bounded copying and appending share one template for 8-bit and UTF-16 text. Formatting goes to
 * the system formatter, capped at FORMAT_LIMIT.
 */
#include "platform/text.h"

#include "platform/os.h"

template <class C>
static size_t length_of(const C* text) {
  size_t n = 0;
  while (text[n]) n++;
  return n;
}

template <class C>
static void copy_bounded(C* dest, const C* src, size_t capacity) {
  size_t n = 0;
  // For example, capacity 4 and source "hello" copy "hel" and put the terminator at index 3.
  while (n + 1 < capacity && src[n]) {
    dest[n] = src[n];
    n++;
  }
  dest[n] = 0;
}

void copy_text(char* dest, const char* src, size_t capacity) { copy_bounded(dest, src, capacity); }
void copy_text(wchar* dest, const wchar* src, size_t capacity) { copy_bounded(dest, src, capacity); }

void append_text(char* dest, const char* src, size_t capacity) {
  size_t n = length_of(dest);
  // The remaining capacity keeps the total within bounds. With capacity 8 and dest "abcde",
  // copy_bounded gets 3 and appends two characters. When dest already fills capacity, nothing is
  // appended.
  if (n < capacity) copy_bounded(dest + n, src, capacity - n);
}

void append_text(wchar* dest, const wchar* src, size_t capacity) {
  size_t n = length_of(dest);
  if (n < capacity) copy_bounded(dest + n, src, capacity - n);
}

size_t wide_length(const wchar* text) { return length_of(text); }

const wchar* wide_find(const wchar* text, wchar c) {
  for (; *text; text++)
    if (*text == c) return text;
  return nullptr;
}

// out must hold FORMAT_LIMIT characters.
int format_v(char* out, const char* pattern, va_list args) { return os::vformat(out, FORMAT_LIMIT, pattern, args); }

int format(char* out, const char* pattern, ...) {
  va_list args;
  va_start(args, pattern);
  int n = format_v(out, pattern, args);
  va_end(args);
  return n;
}

u32 read_decimal(const char* text) {
  u32 value = 0;
  while (*text >= '0' && *text <= '9') value = value * 10 + u32(*text++ - '0');
  return value;
}
