// Basic types shared by every layer of the core.
#pragma once

#include <stddef.h>
#include <stdint.h>

using u8 = uint8_t;
using u16 = uint16_t;
using u32 = uint32_t;
using u64 = uint64_t;
using i32 = int32_t;
using i64 = int64_t;

// One UTF-16 code unit. Wide names are UTF-16 on every platform.
using wchar = char16_t;

// Capacity of every name buffer, terminator included.
constexpr int NAME_SIZE = 1024;

template <class T, size_t N>
constexpr size_t count_of(const T (&)[N]) {
  return N;
}
