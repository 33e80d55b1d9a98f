// Most-significant-bit-first reading of the packed stream, and the decoder's
// 32 KB input buffer that a packed source refills.
#pragma once

#include <string.h>

#include <type_traits>

#include "platform/base.h"
#include "unpack/streams.h"

// A word loaded from the stream, its first byte made the most significant.
inline u32 to_big_endian(u32 word) {
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__
  return word;
#else
  return __builtin_bswap32(word);
#endif
}
inline u64 to_big_endian(u64 word) {
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__
  return word;
#else
  return __builtin_bswap64(word);
#endif
}

// A cursor over a byte buffer. It never checks the position against the valid
// data: its owner guarantees that 4 addressable bytes follow the byte position
// before each peek.
struct BitReader {
  const u8* data;
  u32 cursor;  // bits consumed from data[0]

  // The next 16 bits, first bit in bit 15; nothing is consumed.
  u32 peek16() const {
    u32 word;
    memcpy(&word, data + (cursor >> 3), 4);
    return (to_big_endian(word) << (cursor & 7)) >> 16;
  }
  // The next n bits (1 to 16); nothing is consumed.
  u32 peek(u32 n) const { return peek16() >> (16 - n); }
  // n is 0 to 16.
  void skip_bits(u32 n) { cursor += n; }
  // The next n bits (1 to 16), most significant first.
  u32 read_bits(u32 n) {
    u32 value = peek16() >> (16 - n);
    cursor += n;
    return value;
  }
  void align_to_byte() { cursor = (cursor + 7) & ~7u; }
  i32 byte_position() const { return i32(cursor >> 3); }
  u32 bit_position() const { return cursor & 7; }
};

// The same bits held in a register, for the decoder's fast loop: a code
// costs a shift instead of a load. The word is the target's register width:
// on a 32-bit target a 64-bit word would take two registers and every shift
// a sequence of three; there the decoder refills more often instead. A refill
// reads the word after the bits held, so the owner guarantees 16 addressable
// bytes after the position, and a buffer that does not change while the
// BitBuffer lives.
class BitBuffer {
 public:
  using Word = std::conditional_t<sizeof(void*) >= 8, u64, u32>;
  static constexpr u32 WORD_BITS = sizeof(Word) * 8;
  // Valid bits after a refill: the word less a byte that may be partly held.
  static constexpr u32 REFILL_BITS = WORD_BITS - 8;

  explicit BitBuffer(const BitReader& reader) : data_(reader.data), next_(reader.data + (reader.cursor >> 3)) {
    refill();
    skip_bits(reader.cursor & 7);
  }
  void refill() {
    Word word;
    memcpy(&word, next_, sizeof word);
    bits_ |= to_big_endian(word) >> count_;
    next_ += (WORD_BITS - 1 - count_) >> 3;
    count_ |= REFILL_BITS;
  }
  u32 peek16() const { return u32(bits_ >> (WORD_BITS - 16)); }
  // The next n bits (1 to 32): one shift, for table lookups.
  u32 peek(u32 n) const { return u32(bits_ >> (WORD_BITS - n)); }
  // Valid bits held.
  u32 bits_left() const { return count_; }
  void skip_bits(u32 n) {
    bits_ <<= n;
    count_ -= n;
  }
  // n is 0 to 31; the split shift keeps n = 0 defined and free of branches.
  u32 read_bits(u32 n) {
    u32 value = u32((bits_ >> 1) >> (WORD_BITS - 1 - n));
    skip_bits(n);
    return value;
  }
  // The position as a BitReader over the same data counts it.
  u32 cursor() const { return u32(next_ - data_) * 8 - count_; }
  const u8* data() const { return data_; }
  // The first byte not yet held; the position is at most a word before it.
  const u8* next_byte() const { return next_; }

 private:
  const u8* data_;
  const u8* next_;  // the first byte not yet in bits_
  // The next bits, first in the top bit: count_ of them valid, then possibly
  // more of the same stream (a refill ORs them in again).
  Word bits_ = 0;
  u32 count_ = 0;
};

// The decoder's packed input: a 32 KB buffer, the bits read from it, and the
// count of valid bytes. Bytes beyond input_top keep whatever earlier refills
// left there (zeros at first); a stream without end marker is decoded from them
// until the position passes input_top.
class PackedInput {
 public:
  static constexpr i32 BUFFER_SIZE = 0x8000;
  // The main loop refills when fewer than this many bytes follow the position:
  // more than the longest LZ step (64 bits) plus a 4-byte peek.
  static constexpr i32 READ_MARGIN = 30;
  // Zero bytes after the buffer: a 4-byte peek at the last positions, and a
  // table header read that starts just inside read_tables' 25-byte check, stay
  // in bounds (the worst case reaches 2 bytes past the end).
  static constexpr i32 PADDING = 16;

  explicit PackedInput(PackedSource& source);
  ~PackedInput();
  PackedInput(const PackedInput&) = delete;
  PackedInput& operator=(const PackedInput&) = delete;

  // Starts a file's packed data: position 0, nothing valid.
  void restart();
  // Keeps the unread bytes and asks the source for more. False after a read
  // failure or when the position has passed the valid data; the end of the
  // packed data is not a failure.
  bool refill();
  // The next whole byte at the (byte-aligned) position, for the PPMd range
  // decoder, refilling near the buffer's end. Past the valid data it gives
  // what the buffer holds, as the bit reader does; past the buffer's end
  // (where only a damaged stream reads, and the main loop stops at its next
  // refill) it gives zeros and stays put.
  u8 read_byte() {
    if (bits.byte_position() > BUFFER_SIZE - READ_MARGIN) refill();
    i32 position = bits.byte_position();
    if (position >= BUFFER_SIZE) return 0;
    bits.cursor += 8;
    return buffer_[position];
  }

  BitReader bits;
  i32 input_top = 0;    // valid bytes in the buffer
  i32 read_border = 0;  // input_top - READ_MARGIN

 private:
  u8* buffer_;
  PackedSource& source_;
};
