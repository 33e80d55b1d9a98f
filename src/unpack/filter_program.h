// Reading filter byte-code: the bit reader over a record's body, the
// variable-length numbers of records and programs, and vm_prepare, which
// turns byte-code into the commands the filter machine runs.
#pragma once

#include "platform/base.h"
#include "unpack/filter_vm.h"

// Most-significant-bit-first reading of a byte buffer that is never read
// outside it: bits past the end read as zeros, however far a damaged
// record asks to read.
class BodyBits {
 public:
  BodyBits(const u8* data, u32 size) : data_(data), size_(size) {}
  // The next 16 bits, first bit in bit 15; nothing is consumed.
  u32 peek16() const {
    u64 byte = cursor_ >> 3;
    u32 word = u32(byte_at(byte)) << 16 | u32(byte_at(byte + 1)) << 8 | byte_at(byte + 2);
    return (word >> (8 - (cursor_ & 7))) & 0xFFFF;
  }
  void skip_bits(u32 n) { cursor_ += n; }
  // n is 1 to 16.
  u32 read_bits(u32 n) {
    u32 value = peek16() >> (16 - n);
    cursor_ += n;
    return value;
  }
  u64 byte_position() const { return cursor_ >> 3; }

 private:
  u8 byte_at(u64 i) const { return i < size_ ? data_[i] : 0; }
  const u8* data_;
  u32 size_;
  u64 cursor_ = 0;
};

// A number of 4, 8, 16 or 32 bits after a 2-bit prefix; the 8-bit form with
// its top 4 bits clear codes 0xFFFFFF00 plus the 8 bits after them.
u32 read_vm_number(BodyBits& in);

// Parses byte-code into program's commands and static data. A program whose
// first byte is not the XOR of the others becomes a single RET; one with a
// standard filter's length and CRC32 becomes STDFILTER and RET.
void vm_prepare(const u8* code, u32 length, VmProgram& program);
