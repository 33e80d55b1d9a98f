// The parse of the best levels: the cheapest path through the block under a
// price model, found by dynamic programming over positions, with the
// decoder's recent-distance state carried along the best path to each
// position. Matches are found once per block so that the parse can be
// repeated with prices from the previous result.
//
// With several threads, later stretches of a block are parsed ahead from a
// guessed state while the first is parsed from the true one. Where the true
// parse then stops at a stretch's stopping point with the same state, the
// rest of that stretch is what the true parse would give and is taken as it
// is; until then the true parse goes on. So the items are the same whatever
// the number of threads.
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
  // threads: how many parse a block at once, 1 or more.
  OptimalParser(const OptimalParams& params, int threads);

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

  // Where a segment of the parse stopped, the state there and the items so far.
  struct SegmentEnd {
    uint32_t pos;
    RepState state;
    size_t items_end;
  };

  // What each thread needs of its own to parse.
  struct Scratch {
    std::vector<Node> nodes;
    std::vector<uint32_t> path_prices;  // by segment position, like nodes
  };

  // A stretch of the block parsed ahead from a guessed state.
  struct Stretch {
    uint32_t begin;
    RepState guess;
    std::vector<LzItem> items;
    std::vector<SegmentEnd> ends;
  };

  // Parses from pos up to a position where all paths meet, or a long match,
  // or the block end; returns where it stopped.
  uint32_t parse_segment(Scratch& scratch, const MatchWindow& window, uint32_t pos,
                         const std::vector<PriceRegion>& regions, RepState& state, std::vector<LzItem>& items) const;
  // Parses segments from pos until one stops at or after `to`, noting where each stopped.
  void parse_range(Scratch& scratch, const MatchWindow& window, const std::vector<PriceRegion>& regions, uint32_t pos,
                   uint32_t to, RepState state, std::vector<LzItem>& items, std::vector<SegmentEnd>& ends) const;
  // Where the stretches after the first begin, and the states guessed there.
  void plan_stretches(int count, const RepState& state);
  // Goes on with the true parse at the end of ends until it meets one of the
  // stretch's stopping points with the same state, then takes the rest of it.
  void join_stretch(const MatchWindow& window, const std::vector<PriceRegion>& regions, Stretch& stretch,
                    std::vector<LzItem>& items, std::vector<SegmentEnd>& ends);

  OptimalParams params_;
  BinaryTreeFinder finder_;
  uint32_t block_pos_ = 0;
  uint32_t block_end_ = 0;
  std::vector<uint32_t> first_match_;  // per block position, index into matches_; one more at the end
  std::vector<Match> matches_;
  std::vector<Scratch> scratch_;       // one per thread
  std::vector<Stretch> stretches_;     // parsed ahead, one per thread after the first
  std::vector<SegmentEnd> last_ends_;  // of the block's last parse: the next one's guesses
};

}  // namespace pack
