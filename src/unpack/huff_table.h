// Canonical Huffman decode tables built from code lengths.
//
// The stream defines decoding by a walk over left-aligned 16-bit code limits
// (decode_by_walk). That walk has quirks stored archives depend on: the lowest
// peeked bit is ignored, limits saturate at 65,535, lengths are taken modulo 16,
// and an index past the alphabet decodes the first sorted symbol. decode()
// gives the same answers faster through a lookup of the first FAST_BITS bits;
// every entry that the lookup cannot represent exactly sends it to the walk.
#pragma once

#include "platform/base.h"
#include "unpack/bit_input.h"

class HuffTable {
 public:
  static constexpr u32 MAX_SYMBOLS = 299;
  static constexpr u32 MAX_LENGTH = 15;
  static constexpr u32 FAST_BITS = 10;

  // Builds from count (at most MAX_SYMBOLS) code lengths. Any set of lengths is
  // accepted: over-subscribed or incomplete sets decode by the walk's rules.
  void build(const u8* lengths, u32 count);

  // Reads one code and returns its symbol. Bits is BitReader or any reader
  // with peek16() and skip_bits(n).
  template <class Bits>
  u32 decode(Bits& in) const {
    u32 v = in.peek16();
    u32 entry = fast_[v >> (16 - FAST_BITS)];
    if (!(entry & LENGTH_MASK)) entry = walk(v);
    in.skip_bits(entry & LENGTH_MASK);
    return entry >> SYMBOL_SHIFT;
  }

  // The defining decode, for comparison: the code length is the first whose
  // limit exceeds the peeked bits.
  u32 decode_by_walk(BitReader& in) const {
    u32 entry = walk(in.peek16());
    in.skip_bits(entry & LENGTH_MASK);
    return entry >> SYMBOL_SHIFT;
  }

 private:
  // A lookup entry is (symbol << SYMBOL_SHIFT) | code length; length 0 means
  // "walk". Symbols fit: 298 << 4 < 65,536.
  static constexpr u32 LENGTH_MASK = 0xF;
  static constexpr u32 SYMBOL_SHIFT = 4;
  static_assert(MAX_LENGTH <= LENGTH_MASK && (MAX_SYMBOLS - 1) << SYMBOL_SHIFT <= 0xFFFF, "entry layout");
  static_assert(FAST_BITS <= MAX_LENGTH, "a lookup entry decodes at most one code");

  // The walk's symbol and code length for a 16-bit peek, as a lookup entry.
  u32 walk(u32 v) const;
  void build_lookup();

  u32 symbol_count_ = 0;
  u32 limit_[MAX_LENGTH + 1] = {};
  u32 first_index_[MAX_LENGTH + 1] = {};
  u16 symbols_[MAX_SYMBOLS] = {};
  u16 fast_[1 << FAST_BITS] = {};
};
