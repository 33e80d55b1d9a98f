// The range encoder of PPMd blocks: the decoder's arithmetic step for step
// (same low and range, bytes shifted out where the decoder shifts them in),
// so that neither needs carries.
#pragma once

#include <cstdint>
#include <vector>

#include "unpack/range_decoder.h"

namespace pack {

class RangeEncoder {
 public:
  explicit RangeEncoder(std::vector<uint8_t>& out) : out_(out) {}

  void divide(uint32_t scale) { range_ /= scale; }
  void shift(uint32_t bits) { range_ >>= bits; }
  void consume(uint32_t lo, uint32_t hi) {
    low_ += range_ * lo;
    range_ *= hi - lo;
  }
  void normalize() {
    for (;;) {
      if ((low_ ^ (low_ + range_)) >= ppm::RANGE_TOP) {
        if (range_ >= ppm::RANGE_BOTTOM) return;
        range_ = (0 - low_) & (ppm::RANGE_BOTTOM - 1);
      }
      out_.push_back(uint8_t(low_ >> 24));
      range_ <<= 8;
      low_ <<= 8;
    }
  }
  // The four bytes the decoder reads ahead: any value from low on decodes
  // the same, and low itself ends exactly where the next block starts.
  void flush() {
    for (int i = 0; i < 4; i++, low_ <<= 8) out_.push_back(uint8_t(low_ >> 24));
  }

 private:
  std::vector<uint8_t>& out_;
  uint32_t low_ = 0;
  uint32_t range_ = 0xFFFFFFFF;
};

}  // namespace pack
