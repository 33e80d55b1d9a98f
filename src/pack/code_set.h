// The Huffman codes of one table set: main, distance, low-distance and
// repeat-length alphabets, laid out like the 404 lengths the set sends.
#pragma once

#include <cstdint>

#include "pack/lz_format.h"

namespace pack {

struct Alphabet {
  int at;    // first index in the table-set layout
  int size;  // number of symbols
};
constexpr Alphabet TABLE_ALPHABETS[4] = {{MAIN_LENGTHS_AT, lz::MAIN_SYMBOLS},
                                         {DIST_LENGTHS_AT, lz::DIST_SYMBOLS},
                                         {LOW_DIST_LENGTHS_AT, lz::LOW_DIST_SYMBOLS},
                                         {REP_LEN_LENGTHS_AT, lz::REP_LEN_SYMBOLS}};

// Symbol frequencies in the table-set layout.
struct SymbolCounts {
  uint32_t freq[TABLE_LENGTHS] = {};

  void add(const SymbolCounts& other) {
    for (int i = 0; i < TABLE_LENGTHS; ++i) freq[i] += other.freq[i];
  }
};

struct CodeSet {
  uint8_t lengths[TABLE_LENGTHS] = {};
  uint16_t codes[TABLE_LENGTHS] = {};

  // Optimal codes for the counts, at most MAX_CODE_LENGTH bits long.
  static CodeSet from_counts(const SymbolCounts& counts);
  // Canonical codes for given lengths.
  static CodeSet from_lengths(const uint8_t* lengths);

  // Whether every counted symbol has a code.
  bool covers(const SymbolCounts& counts) const;
  // Bits taken by the counted symbols, extra bits not included.
  uint64_t symbol_bits(const SymbolCounts& counts) const;
};

}  // namespace pack
