/*
 * Builds a table set's codes one alphabet at a time, from counts or from given lengths, and
 * measures counts against a set. from_counts caps each length at MAX_CODE_LENGTH, then hands the
 * lengths to from_lengths to assign canonical codes.
 */
#include "pack/code_set.h"

#include "pack/huffman_builder.h"

namespace pack {

CodeSet CodeSet::from_counts(const SymbolCounts& counts) {
  uint8_t lengths[TABLE_LENGTHS];
  for (const Alphabet& a : TABLE_ALPHABETS) {
    build_code_lengths(counts.freq + a.at, a.size, MAX_CODE_LENGTH, lengths + a.at);
  }
  return from_lengths(lengths);
}

CodeSet CodeSet::from_lengths(const uint8_t* lengths) {
  CodeSet set;
  for (int i = 0; i < TABLE_LENGTHS; ++i) set.lengths[i] = lengths[i];
  for (const Alphabet& a : TABLE_ALPHABETS) build_canonical_codes(set.lengths + a.at, a.size, set.codes + a.at);
  return set;
}

bool CodeSet::covers(const SymbolCounts& counts) const {
  for (int i = 0; i < TABLE_LENGTHS; ++i) {
    // A counted symbol with length 0 could not be sent, so the set cannot code these counts.
    if (counts.freq[i] > 0 && lengths[i] == 0) return false;
  }
  return true;
}

uint64_t CodeSet::symbol_bits(const SymbolCounts& counts) const {
  uint64_t bits = 0;
  for (int i = 0; i < TABLE_LENGTHS; ++i) bits += uint64_t{counts.freq[i]} * lengths[i];
  return bits;
}

}  // namespace pack
