// The seven standard filters, run natively when a program is recognised by
// its length and CRC32: x86 call addresses (E8, and E8/E9), IA-64 branches,
// delta, RGB image and audio prediction, and the text case escape.
#pragma once

#include "platform/base.h"

enum StdFilterType : u32 {
  STD_NONE = 0,
  STD_X86_CALL = 1,
  STD_X86_CALL_JUMP = 2,
  STD_IA64 = 3,
  STD_RGB = 4,
  STD_AUDIO = 5,
  STD_DELTA = 6,
  STD_TEXT_CASE = 7,
};

// The byte-code length and CRC32 that identify each standard filter, in the
// order they are compared.
struct StdFilterSignature {
  u32 code_length;
  u32 crc;
  StdFilterType type;
};
extern const StdFilterSignature std_filter_signatures[7];

// The type of a program's byte-code, STD_NONE when it is not a standard one.
StdFilterType find_standard_filter(const u8* code, u32 length);

// Blocks at or above these sizes are left alone: the x86 and IA-64 filters
// work in place below the global area, the others write their output right
// after the block.
constexpr u32 STD_IN_PLACE_LIMIT = 0x3C000;
constexpr u32 STD_OUTPUT_AREA_LIMIT = 0x1E000;

// The RGB filter's prediction of a byte from the one to its left (prev),
// the one above and the one above and to the left.
inline u32 rgb_predict(u32 prev, i32 above, i32 above_left) {
  auto absolute = [](i32 v) { return v < 0 ? u32(-v) : u32(v); };
  i32 p = i32(prev) + above - above_left;
  u32 pa = absolute(p - i32(prev)), pb = absolute(p - above), pc = absolute(p - above_left);
  return pa <= pb && pa <= pc ? prev : pb <= pc ? u32(above) : u32(above_left);
}

// The audio filter's adaptive predictor for one channel: a weighted sum of
// the last deltas whose three weights follow, every 32 bytes, the one that
// would have predicted best.
class AudioPredictor {
 public:
  // The prediction of the next byte.
  u32 predict() {
    d3_ = d2_;
    d2_ = prev_delta_ - d1_;
    d1_ = prev_delta_;
    return ((8 * prev_byte_ + u32(k1_ * d1_ + k2_ * d2_ + k3_ * d3_)) >> 3) & 0xFF;
  }
  // After the byte: its source value (prediction minus byte) and the byte.
  void update(u32 source, u32 byte);

 private:
  u32 prev_byte_ = 0, count_ = 0, dif_[7] = {};
  i32 prev_delta_ = 0, d1_ = 0, d2_ = 0, d3_ = 0, k1_ = 0, k2_ = 0, k3_ = 0;
};

// Runs a standard filter on the machine's memory (the block at address 0)
// with its inputs in reg (R4 size, R6 file position, R0/R1 parameters), and
// sets the output fields of the global area. Any other type does nothing.
// Every access stays inside the memory whatever the registers hold.
void run_standard_filter(u32 type, u8* memory, const u32* reg);
