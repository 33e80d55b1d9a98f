// Builds one block header: little-endian fields behind the 7-byte prefix,
// with the size and the 16-bit CRC filled in at the end.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace pack {

class BlockBuilder {
 public:
  BlockBuilder(uint8_t type, uint16_t flags);
  void put1(uint8_t value) { bytes_.push_back(value); }
  void put2(uint16_t value);
  void put4(uint32_t value);
  void put_bytes(const uint8_t* data, size_t size) { bytes_.insert(bytes_.end(), data, data + size); }
  void put_bytes(const std::vector<uint8_t>& data) { put_bytes(data.data(), data.size()); }
  // Writes the size and CRC into the prefix and returns the header.
  std::vector<uint8_t> finish();

 private:
  std::vector<uint8_t> bytes_;
};

}  // namespace pack
