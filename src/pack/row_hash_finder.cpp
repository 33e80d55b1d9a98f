/*
 * Finds repeats through hash rows of ROW_WAYS positions, each used as a ring whose head is the
 * newest entry, with an 8-bit tag per entry taken from the hash bits just below the row bits. find
 * searches a row from newest to oldest and then records pos itself, so a position passed to find
 * needs no separate insert. shift moves every stored position down when the window drops bytes.
 */
#include "pack/row_hash_finder.h"

namespace pack {

namespace {

// The top hash_bits_ bits choose the row and the next eight the tag.
uint32_t hash4(const uint8_t* p) {
  uint32_t v;
  std::memcpy(&v, p, 4);
  return v * 2654435761u;
}

}  // namespace

RowHashFinder::RowHashFinder(int hash_bits)
    : hash_bits_(hash_bits),
      positions_(size_t{ROW_WAYS} << hash_bits, NO_POSITION),
      tags_(size_t{ROW_WAYS} << hash_bits, 0),
      heads_(size_t{1} << hash_bits, 0) {}

void RowHashFinder::insert(const MatchWindow& window, uint32_t pos) {
  uint32_t h = hash4(window.data() + pos);
  uint32_t row = h >> (32 - hash_bits_);
  // The mask assumes ROW_WAYS is a power of two; the head moves forward, then the new position
  // takes its slot.
  uint8_t head = (heads_[row] + 1) & (ROW_WAYS - 1);
  heads_[row] = head;
  positions_[row * ROW_WAYS + head] = pos;
  tags_[row * ROW_WAYS + head] = static_cast<uint8_t>(h >> (24 - hash_bits_));
}

Match RowHashFinder::find(const MatchWindow& window, uint32_t pos, uint32_t limit, int depth, uint32_t nice) {
  const uint8_t* data = window.data();
  uint32_t h = hash4(data + pos);
  uint32_t row = h >> (32 - hash_bits_);
  uint8_t tag = static_cast<uint8_t>(h >> (24 - hash_bits_));
  uint32_t* row_positions = &positions_[row * ROW_WAYS];
  uint8_t* row_tags = &tags_[row * ROW_WAYS];
  uint8_t head = heads_[row];

  Match best{0, 0};
  // With fewer than 3 bytes allowed no search runs, but pos is still recorded below.
  if (limit >= 3) {
    if (nice > limit) nice = limit;
    const uint32_t lowest = window.lowest_reach(pos);
    // Starting at 2 means only matches of 3 bytes or more are returned.
    uint32_t best_len = 2;
    for (int k = 0; k < depth; ++k) {
      int slot = (head - k) & (ROW_WAYS - 1);
      uint32_t candidate = row_positions[slot];
      // Entries get older along the ring: past the reach, all are. NO_POSITION is above pos.
      if (candidate < lowest || candidate >= pos) break;
      if (row_tags[slot] != tag) continue;
      // A longer match must at least agree at the end of the best one.
      if (data[candidate + best_len] != data[pos + best_len]) continue;
      uint32_t len = match_length(data + pos, data + candidate, 0, limit);
      if (len > best_len) {
        best_len = len;
        best = {len, pos - candidate};
        // A match of nice bytes (never more than limit) ends the search early.
        if (len >= nice) break;
      }
    }
  }
  head = (head + 1) & (ROW_WAYS - 1);
  heads_[row] = head;
  row_positions[head] = pos;
  row_tags[head] = tag;
  return best;
}

void RowHashFinder::shift(uint32_t shift) {
  for (uint32_t& p : positions_) p = shifted_position(p, shift);
}

}  // namespace pack
