// Match finder for the best levels: binary trees of suffixes per 4-byte hash,
// plus direct tables for the nearest 2- and 3-byte matches.
#pragma once

#include <cstdint>
#include <vector>

#include "pack/match_window.h"

namespace pack {

// Enough for the 2- and 3-byte candidates and one match per length up to nice.
constexpr int MAX_MATCHES = 2 + lz::MAX_MATCH;

// A tree keeps its positions sorted by their next nice bytes; that is what
// lets a search skip the bytes both its bounds already share with pos. So a
// position joins its tree only once the window holds nice bytes from it:
// sorted by fewer, it could take over a node whose subtrees then stand on the
// wrong side of it, and later searches would count unread bytes as matching.
// Until then it is searched without joining, and joins at a later call. The
// positions given must increase from call to call.
class BinaryTreeFinder {
 public:
  // depth: tree nodes visited per position; nice: the bytes positions are
  // sorted by, where a search stops. nice >= HASH_LOOKAHEAD.
  BinaryTreeFinder(int depth, uint32_t nice);

  // Searches pos and stores its matches in out with strictly increasing
  // lengths, each the nearest found for its length: first the nearest 2-byte
  // match when it lies within MAX_SHORT_DISTANCE, then matches of 3 bytes or
  // more, none longer than limit. Returns their number. Requires
  // pos + HASH_LOOKAHEAD <= end and limit <= end - pos.
  int find(const MatchWindow& window, uint32_t pos, uint32_t limit, Match* out);

  // Enters pos without collecting matches.
  void skip(const MatchWindow& window, uint32_t pos);

  // The window slid down by shift bytes.
  void shift(uint32_t shift);

 private:
  template <bool COLLECT>
  int enter(const MatchWindow& window, uint32_t pos, uint32_t limit, Match* out);
  // Walks pos's tree; with LINK, pos becomes its root.
  template <bool COLLECT, bool LINK>
  int walk(const MatchWindow& window, uint32_t pos, uint32_t limit, uint32_t best_len, int count, Match* out);

  int depth_;
  uint32_t nice_;
  uint32_t next_link_ = 0;       // positions from here on are not in the trees yet
  std::vector<uint32_t> head4_;  // tree root per 4-byte hash
  std::vector<uint32_t> tree_;   // smaller and larger child of each position, modulo the window
  std::vector<uint32_t> head3_;  // newest position per 3-byte hash
  std::vector<uint32_t> head2_;  // newest position per 2-byte value
};

}  // namespace pack
