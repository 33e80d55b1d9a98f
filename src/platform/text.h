// Text helpers for 8-bit and UTF-16 strings.
#pragma once

#include <stdarg.h>
#include <string.h>

#include "platform/base.h"

// Copies at most capacity - 1 characters and always terminates (capacity > 0).
void copy_text(char* dest, const char* src, size_t capacity);
void copy_text(wchar* dest, const wchar* src, size_t capacity);
// Appends within capacity, always terminating.
void append_text(char* dest, const char* src, size_t capacity);
void append_text(wchar* dest, const wchar* src, size_t capacity);

size_t wide_length(const wchar* text);
const wchar* wide_find(const wchar* text, wchar c);

// The system's printf-like formatter: at most 1024 characters with the terminator.
constexpr int FORMAT_LIMIT = 1024;
int format(char* out, const char* pattern, ...);
int format_v(char* out, const char* pattern, va_list args);

// Reads leading decimal digits (no sign); 0 when there are none.
u32 read_decimal(const char* text);
