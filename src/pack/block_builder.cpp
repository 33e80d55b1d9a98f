/*
 * Lays down the 7-byte prefix with zeroed CRC and size, appends little-endian fields, and finish()
 * patches size and CRC once every field is in.
 */
#include "pack/block_builder.h"

#include "crypt/crc32.h"

namespace pack {

BlockBuilder::BlockBuilder(uint8_t type, uint16_t flags) {
  put2(0);  // CRC, filled in by finish()
  put1(type);
  put2(flags);
  put2(0);  // size, filled in by finish()
}

void BlockBuilder::put2(uint16_t value) {
  put1(uint8_t(value));
  put1(uint8_t(value >> 8));
}

void BlockBuilder::put4(uint32_t value) {
  put2(uint16_t(value));
  put2(uint16_t(value >> 16));
}

std::vector<uint8_t> BlockBuilder::finish() {
  uint16_t size = uint16_t(bytes_.size());
  bytes_[5] = uint8_t(size);
  bytes_[6] = uint8_t(size >> 8);
  // The CRC skips only its own two bytes, so the size must be written first.
  uint16_t crc = uint16_t(~crc32_update(0xFFFFFFFF, bytes_.data() + 2, bytes_.size() - 2));
  bytes_[0] = uint8_t(crc);
  bytes_[1] = uint8_t(crc >> 8);
  return bytes_;
}

}  // namespace pack
