// Copying a match inside the circular window.
//
// The stream defines a match as a byte-by-byte copy in increasing order from
// position - distance, every position taken modulo the window size; a
// distance shorter than the length repeats the pattern. The fast paths below
// give exactly those bytes and leave every byte outside the match as it was.
#pragma once

#include <string.h>

#include "platform/base.h"
#include "unpack/lz_constants.h"

namespace lz {

// Matches up to this long are copied as one fixed-size block.
constexpr u32 SHORT_COPY = 32;
// Bytes after the window's end that a block copy may touch (and restores).
constexpr u32 WINDOW_SLACK = SHORT_COPY;

inline void copy8(u8* to, const u8* from) { memcpy(to, from, 8); }
inline void copy4(u8* to, const u8* from) { memcpy(to, from, 4); }

// Copies length bytes to window[to] from window[to - distance]. to is below
// WINDOW_SIZE; returns to + length, unmasked.
inline u32 copy_match(u8* window, u32 to, u32 length, u32 distance) {
  u32 from = (to - distance) & WINDOW_MASK;
  if (to + length > WINDOW_SIZE || from + length > WINDOW_SIZE) {
    for (u32 i = 0; i < length; i++) window[(to + i) & WINDOW_MASK] = window[(from + i) & WINDOW_MASK];
    return to + length;
  }
  u8* dst = window + to;
  const u8* src = window + from;
  // A distance of WINDOW_SIZE copies bytes onto themselves: gap 0. src - dst
  // is WINDOW_SIZE - gap when src lies ahead.
  u32 gap = distance & WINDOW_MASK;
  // A short match far from its source: copy SHORT_COPY bytes, then put back
  // the SHORT_COPY bytes that lay after the match (saved first). The length
  // needs no branches, which the copy loops below would mispredict.
  if (length <= SHORT_COPY && gap - SHORT_COPY <= WINDOW_SIZE - 2 * SHORT_COPY) {
    u8 after[SHORT_COPY];
    memcpy(after, dst + length, SHORT_COPY);
    memcpy(dst, src, SHORT_COPY);
    memcpy(dst + length, after, SHORT_COPY);
    return to + length;
  }
  // src and dst 8 or more bytes apart: every 8-byte read sees only bytes
  // the byte-wise copy would see, and the last chunk may overlap the one
  // before it (it rewrites the same values).
  if (gap - 8 <= WINDOW_SIZE - 16) {
    if (length >= 8) {
      u32 left = length;
      for (; left > 8; left -= 8, dst += 8, src += 8) copy8(dst, src);
      copy8(dst + left - 8, src + left - 8);
    } else if (length >= 4) {  // disjoint: the halves may overlap
      copy4(dst, src);
      copy4(dst + length - 4, src + length - 4);
    } else {
      for (u32 i = 0; i < length; i++) dst[i] = src[i];
    }
  } else if (gap == 1) {
    memset(dst, src[0], length);
  } else {
    for (u32 i = 0; i < length; i++) dst[i] = src[i];
  }
  return to + length;
}

}  // namespace lz
