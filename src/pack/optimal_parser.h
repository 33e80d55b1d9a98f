// The parse of the best levels: the cheapest path through the block under a
// price model, found by dynamic programming over positions, with the
// decoder's recent-distance state carried along the best path to each
// position. Matches are found once per block so that the parse can be
// repeated with prices from the previous result.
#pragma once

#include <cstdint>
#include <vector>

#include "pack/binary_tree_finder.h"
#include "pack/lz_item.h"
#include "pack/match_window.h"
#include "pack/price_model.h"

namespace pack {

struct OptimalParams {
  int depth;      // tree nodes visited per position
  uint32_t nice;  // a match this long is taken at once
};

// Prices that apply from window position `begin` on.
struct PriceRegion {
  uint32_t begin;
  PriceModel prices;
};

class OptimalParser {
 public:
  explicit OptimalParser(const OptimalParams& params);

  // Finds the matches of window bytes [pos, end); the next parse covers them.
  void find_matches(const MatchWindow& window, uint32_t pos, uint32_t end);

  // Parses the block of the last find_matches into items, starting from
  // state and leaving it as the decoder will have it. regions are sorted,
  // the first beginning at the block.
  void parse(const MatchWindow& window, const std::vector<PriceRegion>& regions, RepState& state,
             std::vector<LzItem>& items);

  // The window slid down by shift bytes.
  void shift(uint32_t shift);

 private:
  // The cheapest path to a position found so far, by its last step: an
  // item, or an item after a literal, or lead, a literal and the item. Its
  // price is kept apart, where comparing many of them stays in the cache.
  struct Node {
    uint16_t span;  // bytes of the last step
    uint8_t steps;  // items in it: 1, 2 or 3
    LzItem lead;
    LzItem item;
    RepState state;  // after the path; set when the parse gets here
  };

  // Parses from pos up to a position where all paths meet, or a long match,
  // or the block end; returns where it stopped.
  uint32_t parse_segment(const MatchWindow& window, uint32_t pos, const PriceModel*& prices,
                         const std::vector<PriceRegion>& regions, size_t& region, RepState& state,
                         std::vector<LzItem>& items);

  OptimalParams params_;
  BinaryTreeFinder finder_;
  uint32_t block_pos_ = 0;
  uint32_t block_end_ = 0;
  std::vector<uint32_t> first_match_;  // per block position, index into matches_; one more at the end
  std::vector<Match> matches_;
  std::vector<Node> nodes_;
  std::vector<uint32_t> path_prices_;  // by segment position, like nodes_
};

}  // namespace pack
