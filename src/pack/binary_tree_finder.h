// Match finder for the best levels: binary trees of suffixes per 4-byte hash,
// plus direct tables for the nearest 2- and 3-byte matches.
#pragma once

#include <cstdint>
#include <vector>

#include "pack/match_window.h"

namespace pack {

// Enough for the 2- and 3-byte candidates and one match per length up to nice.
constexpr int MAX_MATCHES = 2 + lz::MAX_MATCH;

class BinaryTreeFinder {
 public:
  BinaryTreeFinder();

  // Inserts pos and stores its matches in out with strictly increasing
  // lengths, each the nearest found for its length: first the nearest 2-byte
  // match when it lies within MAX_SHORT_DISTANCE, then matches of 3 bytes or
  // more. Returns their number. Visits at most depth tree nodes and stops at
  // nice bytes. Requires pos + HASH_LOOKAHEAD <= end and limit <= end - pos.
  int find(const MatchWindow& window, uint32_t pos, uint32_t limit, int depth, uint32_t nice, Match* out);

  // Inserts pos without collecting matches.
  void skip(const MatchWindow& window, uint32_t pos, uint32_t limit, int depth, uint32_t nice);

  // The window slid down by shift bytes.
  void shift(uint32_t shift);

 private:
  template <bool COLLECT>
  int insert(const MatchWindow& window, uint32_t pos, uint32_t limit, int depth, uint32_t nice, Match* out);

  std::vector<uint32_t> head4_;  // tree root per 4-byte hash
  std::vector<uint32_t> tree_;   // smaller and larger child of each position, modulo the window
  std::vector<uint32_t> head3_;  // newest position per 3-byte hash
  std::vector<uint32_t> head2_;  // newest position per 2-byte value
};

}  // namespace pack
