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
  static constexpr u32 MAX_EXTRA = 14;
  static constexpr u32 FAST_BITS = 10;

  // Builds from count (at most MAX_SYMBOLS) code lengths. Any set of lengths is
  // accepted: over-subscribed or incomplete sets decode by the walk's rules.
  // extra_bits, when given, holds for each symbol how many bits (at most
  // MAX_EXTRA) follow its code; decode reads them along with it.
  void build(const u8* lengths, u32 count, const u8* extra_bits = nullptr);

  // Reads one code and its symbol's extra bits, whose value goes to extra;
  // returns the symbol. Bits is BitReader (for at most 16 bits in all) or
  // BitBuffer. A lookup entry counts code and extra bits together, so the
  // reader shifts once per table.
  template <class Bits>
  u32 decode(Bits& in, u32& extra) const {
    return decode(in, lookup(in), extra);
  }
  template <class Bits>
  u32 decode(Bits& in) const {
    u32 extra;
    return decode(in, extra);
  }
  // The same in two halves, so that a BitBuffer can refill in between while
  // the lookup's load is under way: lookup needs only FAST_BITS valid bits,
  // and decode takes its entry at the same position.
  template <class Bits>
  u32 lookup(const Bits& in) const {
    return fast_[in.peek(FAST_BITS)];
  }
  template <class Bits>
  u32 decode(Bits& in, u32 entry, u32& extra) const {
    if (!(entry & COUNT_MASK)) entry = walk(in.peek16());
    u32 symbol = entry >> SYMBOL_SHIFT;
    extra = in.read_bits(entry & COUNT_MASK) & ((1u << extra_bits_[symbol]) - 1);
    return symbol;
  }

  // decode for a reader that may not hold a code and its extra bits at
  // once: it refills before each of the two.
  u32 decode_refilling(BitBuffer& in, u32& extra) const {
    in.refill();
    u32 entry = lookup(in);
    if (!(entry & COUNT_MASK)) entry = walk(in.peek16());
    u32 symbol = entry >> SYMBOL_SHIFT;
    u32 extra_count = extra_bits_[symbol];
    in.skip_bits((entry & COUNT_MASK) - extra_count);
    in.refill();
    extra = in.read_bits(extra_count);
    return symbol;
  }

  // The defining decode, for comparison: the code length is the first whose
  // limit exceeds the peeked bits.
  u32 decode_by_walk(BitReader& in) const {
    u32 entry = walk(in.peek16());
    in.skip_bits(entry & COUNT_MASK);
    return entry >> SYMBOL_SHIFT;
  }

 private:
  // A lookup entry is (symbol << SYMBOL_SHIFT) | (code length + extra bits);
  // a count of 0 means "walk". Six count bits let the reader's shift take the
  // entry as it is (shifts use their count modulo 64).
  static constexpr u32 COUNT_MASK = 0x3F;
  static constexpr u32 SYMBOL_SHIFT = 6;
  static_assert(MAX_LENGTH + MAX_EXTRA <= COUNT_MASK && (MAX_SYMBOLS - 1) << SYMBOL_SHIFT <= 0xFFFF, "entry layout");
  static_assert(FAST_BITS <= MAX_LENGTH, "a lookup entry decodes at most one code");

  // The walk's symbol and bit count for a 16-bit peek, as a lookup entry.
  u32 walk(u32 v) const;
  void build_lookup();

  // Never written: left non-const so that it takes no room in the stub file.
  static u8 no_extra_bits[MAX_SYMBOLS];
  const u8* extra_bits_ = no_extra_bits;
  u32 symbol_count_ = 0;
  u32 limit_[MAX_LENGTH + 1] = {};
  u32 first_index_[MAX_LENGTH + 1] = {};
  u16 symbols_[MAX_SYMBOLS] = {};
  u16 fast_[1 << FAST_BITS] = {};
};
