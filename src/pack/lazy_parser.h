// The parse of the fast and normal levels: at each position the cheapest of
// the longest new match, the recent distances and a short match, taken at
// once (greedy) or after checking whether starting a byte or two later pays
// more (lazy).
#pragma once

#include <cstdint>
#include <vector>

#include "pack/lz_item.h"
#include "pack/match_window.h"
#include "pack/price_model.h"
#include "pack/row_hash_finder.h"

namespace pack {

struct LazyParams {
  int hash_bits;
  int depth;       // row entries searched per position, at most RowHashFinder::ROW_WAYS
  uint32_t nice;   // a match this long is taken at once
  int lazy_steps;  // later starts to try; 0 is greedy
};

class LazyParser {
 public:
  explicit LazyParser(const LazyParams& params);

  // Parses window bytes [pos, end) into items, starting from state and
  // leaving it as the decoder will have it. Matches stay inside [pos, end).
  void parse(const MatchWindow& window, uint32_t pos, uint32_t end, const PriceModel& prices, RepState& state,
             std::vector<LzItem>& items);

  // The window slid down by shift bytes.
  void shift(uint32_t shift);

 private:
  struct Found {
    Match longest;
    uint32_t short_distance;  // nearest 2-byte match within MAX_SHORT_DISTANCE, or 0
  };
  struct Choice {
    LzItem item;
    int32_t saving;  // price of the bytes as literals minus the item's price
  };

  const Found& search(const MatchWindow& window, uint32_t pos, uint32_t end);
  void insert(const MatchWindow& window, uint32_t pos);
  Choice choose(const MatchWindow& window, uint32_t pos, uint32_t end, const PriceModel& prices, const RepState& state);
  int32_t literal_price(uint32_t from, uint32_t to) const;

  LazyParams params_;
  RowHashFinder finder_;
  std::vector<uint32_t> head2_;  // newest position per 2-byte value
  uint32_t next_insert_ = 0;     // positions below it are in the tables
  Found found_[8];               // search results of the last positions, by position & 7
  uint32_t block_pos_ = 0;
  std::vector<uint32_t> literal_sums_;  // literal prices summed from block_pos_
};

}  // namespace pack
