// Match finder for the fast levels: the newest positions of each 4-byte hash
// kept side by side in a row, so a search reads one row instead of following
// a chain of positions through memory.
#pragma once

#include <cstdint>
#include <vector>

#include "pack/match_window.h"

namespace pack {

class RowHashFinder {
 public:
  // Positions are kept in 2^hash_bits rows of ROW_WAYS each.
  static constexpr int ROW_WAYS = 16;
  explicit RowHashFinder(int hash_bits);

  // Inserts pos and returns its longest match of at least 3 bytes (length 0
  // if none), the nearest among equal lengths, looking at the newest `depth`
  // positions of its row (depth <= ROW_WAYS) and stopping at nice bytes.
  // Requires pos + HASH_LOOKAHEAD <= end and limit <= end - pos.
  Match find(const MatchWindow& window, uint32_t pos, uint32_t limit, int depth, uint32_t nice);

  // Inserts pos without searching; same requirement on pos.
  void insert(const MatchWindow& window, uint32_t pos);

  // The window slid down by shift bytes.
  void shift(uint32_t shift);

 private:
  int hash_bits_;
  std::vector<uint32_t> positions_;  // each row a ring, its newest entry at heads_
  std::vector<uint8_t> tags_;        // more bits of each entry's hash: most strangers are skipped unread
  std::vector<uint8_t> heads_;
};

}  // namespace pack
