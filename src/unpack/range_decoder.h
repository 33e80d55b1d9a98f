// The 32-bit range decoder of PPMd blocks. It takes whole bytes from the
// decoder's input buffer; all arithmetic wraps at 32 bits, mirrored exactly by
// our range encoder.
#pragma once

#include "platform/base.h"
#include "unpack/bit_input.h"

namespace ppm {

constexpr u32 RANGE_TOP = 1u << 24;
constexpr u32 RANGE_BOTTOM = 1u << 15;

class RangeDecoder {
 public:
  void start(PackedInput& in) {
    low_ = code_ = 0;
    range_ = 0xFFFFFFFF;
    for (int i = 0; i < 4; i++) code_ = (code_ << 8) | in.read_byte();
  }
  // A count below scale, or scale itself when the stream leaves no room for
  // one (only damage gets there).
  u32 get_count(u32 scale) {
    range_ /= scale;
    return range_ ? (code_ - low_) / range_ : scale;
  }
  u32 get_count_shift(u32 shift) {
    range_ >>= shift;
    return range_ ? (code_ - low_) / range_ : 1u << shift;
  }
  void consume(u32 lo, u32 hi) {
    low_ += range_ * lo;
    range_ *= hi - lo;
  }
  void normalize(PackedInput& in) {
    for (;;) {
      if ((low_ ^ (low_ + range_)) >= RANGE_TOP) {
        if (range_ >= RANGE_BOTTOM) return;
        range_ = (0 - low_) & (RANGE_BOTTOM - 1);
      }
      code_ = (code_ << 8) | in.read_byte();
      range_ <<= 8;
      low_ <<= 8;
    }
  }

 private:
  u32 low_ = 0, code_ = 0, range_ = 0;
};

}  // namespace ppm
