// What follows the escape character in a PPMd block, and the block header's
// flags: shared by the decoder and our encoder.
#pragma once

#include "platform/base.h"

namespace ppm {

// Header: the first byte has the top bit set (a PPMd block, not a table set).
constexpr u8 FLAG_PPM = 0x80;
constexpr u8 FLAG_ESCAPE = 0x40;  // a new escape character follows
constexpr u8 FLAG_RESET = 0x20;   // a memory size follows; the model starts afresh
constexpr u8 ORDER_MASK = 0x1F;

// The code after an escape character; any other value stands for the escape
// character itself.
enum EscapeCode : u8 {
  ESCAPE_NEW_BLOCK = 0,
  ESCAPE_LITERAL = 1,
  ESCAPE_END_OF_FILE = 2,
  ESCAPE_FILTER = 3,
  ESCAPE_MATCH = 4,  // 24-bit distance - 2 (high byte first), length - 32
  ESCAPE_RUN = 5,    // length - 4 at distance 1
};
constexpr u32 MATCH_MIN_LENGTH = 32;
constexpr u32 MATCH_MIN_DISTANCE = 2;
constexpr u32 RUN_MIN_LENGTH = 4;
// The longest write of one step: an escape-coded match.
constexpr u32 MAX_MATCH_STEP = 255 + MATCH_MIN_LENGTH;

// Order codes 0-15 are orders 1-16; from 16 on they step by 3 up to 64.
constexpr u32 order_of_code(u32 code) {
  u32 order = code + 1;
  return order > 16 ? 16 + (order - 16) * 3 : order;
}

}  // namespace ppm
