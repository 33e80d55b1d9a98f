// Appends bit fields to a byte vector, most significant bit first, the order
// in which the decoder reads them.
#pragma once

#include <cstdint>
#include <vector>

namespace pack {

class BitWriter {
 public:
  explicit BitWriter(std::vector<uint8_t>& out) : out_(out) {}

  // Appends the low `count` bits of value (count 0..25), highest first.
  void put(uint32_t value, int count) {
    pending_ = (pending_ << count) | (value & ((1u << count) - 1));
    pending_count_ += count;
    while (pending_count_ >= 8) {
      pending_count_ -= 8;
      out_.push_back(static_cast<uint8_t>(pending_ >> pending_count_));
    }
  }

  // Pads with zero bits up to the next byte boundary.
  void align() {
    if (pending_count_ > 0) put(0, 8 - pending_count_);
  }

  // Size of the output in bits, including the bits not yet in the vector.
  uint64_t bit_count() const { return out_.size() * 8ull + pending_count_; }

 private:
  std::vector<uint8_t>& out_;
  uint64_t pending_ = 0;  // only the low pending_count_ bits matter
  int pending_count_ = 0;
};

}  // namespace pack
