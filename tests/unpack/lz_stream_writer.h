// Builds LZ bit streams by hand, including ones no encoder would write.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <vector>

#include "platform/base.h"
#include "unpack/lz_constants.h"

// The writer's own sanity checks, kept in release builds: a stream that
// cannot say what the test means must not be written silently.
inline void writer_check(bool condition, const char* what) {
  if (condition) return;
  fprintf(stderr, "LzStreamWriter: %s\n", what);
  abort();
}

// Most significant bit first, as the decoder reads.
class BitWriter {
 public:
  void put(u32 value, u32 count) {
    for (u32 i = count; i-- > 0;) {
      if (bit_count_ % 8 == 0) bytes_.push_back(0);
      if ((value >> i) & 1) bytes_.back() |= u8(0x80 >> (bit_count_ % 8));
      bit_count_++;
    }
  }
  void align() { bit_count_ = (bit_count_ + 7) & ~7u; }
  u32 bit_count() const { return bit_count_; }
  const std::vector<u8>& bytes() const { return bytes_; }

 private:
  std::vector<u8> bytes_;
  u32 bit_count_ = 0;
};

// Canonical codes in the decoder's order: by length, then by symbol.
class CodeBook {
 public:
  CodeBook() = default;
  CodeBook(const u8* lengths, u32 count) : lengths_(lengths, lengths + count), codes_(count) {
    u32 code = 0;
    for (u32 length = 1; length <= 15; length++) {
      for (u32 s = 0; s < count; s++)
        if (lengths[s] == length) codes_[s] = code++;
      code <<= 1;
    }
  }
  void put(BitWriter& out, u32 symbol) const {
    writer_check(symbol < lengths_.size() && lengths_[symbol] != 0, "symbol without a code");
    out.put(codes_[symbol], lengths_[symbol]);
  }

 private:
  std::vector<u8> lengths_;
  std::vector<u32> codes_;
};

// The four coded tables' lengths, in stream order (main, distance,
// low distance, repeat length).
struct TableLengths {
  u8 v[lz::TABLE_LENGTHS];
  // Every symbol coded: 9 bits for main symbols, 6 for distance slots, 5 for
  // the rest. The main symbol s is then simply s in 9 bits.
  static TableLengths uniform() {
    TableLengths t;
    for (u32 i = 0; i < lz::TABLE_LENGTHS; i++)
      t.v[i] = i < lz::MAIN_SYMBOLS ? 9 : i < lz::MAIN_SYMBOLS + lz::DIST_SYMBOLS ? 6 : 5;
    return t;
  }
};

class LzStreamWriter {
 public:
  BitWriter bits;
  // Every code-length code is 5 bits: 20 symbols, code = symbol.
  CodeBook length_codes{std::vector<u8>(lz::BIT_LENGTH_SYMBOLS, 5).data(), lz::BIT_LENGTH_SYMBOLS};

  // The 2 header bits after alignment, and the code-length table (each of its
  // 20 lengths as a 4-bit value; 15 would need an escape, so none is 15).
  void table_header(bool delta) {
    bits.align();
    bits.put(delta ? 1 : 0, 2);
    for (u32 i = 0; i < lz::BIT_LENGTH_SYMBOLS; i++) bits.put(5, 4);
    prev_low_ = 0;
    low_repeat_ = 0;
  }
  void length_code(u32 code) { length_codes.put(bits, code); }

  // A complete table set, coding each length by its value (delta from the
  // previous set when asked).
  void tables(const TableLengths& lengths = TableLengths::uniform(), bool delta = false) {
    table_header(delta);
    for (u32 i = 0; i < lz::TABLE_LENGTHS; i++)
      length_code(delta ? (lengths.v[i] - previous_.v[i]) & 0xF : lengths.v[i]);
    use_tables(lengths);
  }
  // The codes that the symbols below use from now on.
  void use_tables(const TableLengths& lengths) {
    previous_ = lengths;
    main_ = CodeBook(lengths.v, lz::MAIN_SYMBOLS);
    dist_ = CodeBook(lengths.v + lz::MAIN_SYMBOLS, lz::DIST_SYMBOLS);
    low_ = CodeBook(lengths.v + lz::MAIN_SYMBOLS + lz::DIST_SYMBOLS, lz::LOW_DIST_SYMBOLS);
    rep_ = CodeBook(lengths.v + lz::MAIN_SYMBOLS + lz::DIST_SYMBOLS + lz::LOW_DIST_SYMBOLS, lz::REP_LEN_SYMBOLS);
  }

  void symbol(u32 s) { main_.put(bits, s); }
  void literal(u8 byte) { symbol(byte); }
  void literals(const char* text) {
    while (*text) literal(u8(*text++));
  }

  // A new match as coded: the length slot with its extra bits, the distance
  // slot, its high extra bits and its low 4 bits from the low-distance table
  // (or from the repeat code 16 when low_repeat is set). The length given is
  // the one copied, so the distance adjustment is taken off first.
  void match(u32 length, u32 distance, bool low_repeat = false) {
    u32 coded = length - 3 - (distance >= lz::LONGER_MATCH_DIST1) - (distance >= lz::LONGER_MATCH_DIST2);
    u32 slot = 27;
    while (lz::length_base[slot] > coded) slot--;
    writer_check(coded - lz::length_base[slot] < (1u << lz::length_bits[slot]), "match length out of range");
    symbol(lz::NEW_MATCH + slot);
    bits.put(coded - lz::length_base[slot], lz::length_bits[slot]);

    u32 dist_slot = 59;
    while (lz::distance_slots.base[dist_slot] > distance - 1) dist_slot--;
    u32 extra = distance - 1 - lz::distance_slots.base[dist_slot];
    u32 extra_bits = lz::distance_slots.bits[dist_slot];
    dist_.put(bits, dist_slot);
    if (dist_slot <= lz::LAST_DIRECT_SLOT) {
      bits.put(extra, extra_bits);
      return;
    }
    if (extra_bits > 4) bits.put(extra >> 4, extra_bits - 4);
    if (low_repeat_ > 0 || low_repeat)
      writer_check((extra & 15) == prev_low_, "low distance bits differ from the repeated ones");
    if (low_repeat_ > 0) {
      low_repeat_--;
    } else if (low_repeat) {
      low_.put(bits, 16);
      low_repeat_ = 15;
    } else {
      low_.put(bits, extra & 15);
      prev_low_ = extra & 15;
    }
  }
  // Symbol 259 + index with a length from the repeat-length table.
  void recent(u32 index, u32 length) {
    symbol(lz::RECENT_MATCH + index);
    u32 coded = length - 2, slot = 27;
    while (lz::length_base[slot] > coded) slot--;
    rep_.put(bits, slot);
    bits.put(coded - lz::length_base[slot], lz::length_bits[slot]);
  }
  void short_match(u32 distance) {
    u32 slot = 7;
    while (lz::short_base[slot] + 1u > distance) slot--;
    symbol(lz::SHORT_MATCH + slot);
    bits.put(distance - 1 - lz::short_base[slot], lz::short_bits[slot]);
  }
  void repeat_last() { symbol(lz::REPEAT_LAST_MATCH); }

  // n (at least 2) copies of the byte before, as matches at distance 1.
  void run(u32 n) {
    writer_check(n >= 2, "a run needs 2 bytes or more");
    while (n > 0) {
      u32 part = n <= 258 ? n : n - 258 >= 3 ? 258 : n - 3;  // never leave 1 or 2 behind
      if (part == 2)
        short_match(1);
      else
        match(part, 1);
      n -= part;
    }
  }

  // Symbol 256 ending the file's data; the next solid file keeps the
  // tables (bits 00) or brings new ones (01).
  void end_of_file(bool new_tables_next = false) {
    symbol(lz::END_OF_BLOCK);
    bits.put(new_tables_next ? 1 : 0, 2);
  }
  // Symbol 256 announcing a new table set (which the caller writes next).
  void new_block() {
    symbol(lz::END_OF_BLOCK);
    bits.put(1, 1);
  }

  std::vector<u8> finish() const { return bits.bytes(); }

  // Long distances still to take prev_low() as their low 4 bits.
  u32 low_repeat_left() const { return low_repeat_; }
  u32 prev_low() const { return prev_low_; }

 private:
  TableLengths previous_{};
  CodeBook main_, dist_, low_, rep_;
  u32 prev_low_ = 0;
  u32 low_repeat_ = 0;
};
