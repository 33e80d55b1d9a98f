#include "pack/binary_tree_finder.h"

#include <algorithm>
#include <cassert>
#include <cstring>

namespace pack {

namespace {

constexpr int HASH4_BITS = 20;
constexpr int HASH3_BITS = 16;

uint32_t read32(const uint8_t* p) {
  uint32_t v;
  std::memcpy(&v, p, 4);
  return v;
}
uint32_t hash4(const uint8_t* p) { return (read32(p) * 2654435761u) >> (32 - HASH4_BITS); }
uint32_t hash3(const uint8_t* p) { return ((read32(p) << 8) * 2654435761u) >> (32 - HASH3_BITS); }
uint32_t value2(const uint8_t* p) { return p[0] | (p[1] << 8); }

}  // namespace

BinaryTreeFinder::BinaryTreeFinder(int depth, uint32_t nice)
    : depth_(depth),
      nice_(nice),
      head4_(size_t{1} << HASH4_BITS, NO_POSITION),
      tree_(2 * size_t{lz::WINDOW_SIZE}, NO_POSITION),
      head3_(size_t{1} << HASH3_BITS, NO_POSITION),
      head2_(size_t{1} << 16, NO_POSITION) {
  assert(nice >= HASH_LOOKAHEAD);
}

int BinaryTreeFinder::find(const MatchWindow& window, uint32_t pos, uint32_t limit, Match* out) {
  return enter<true>(window, pos, limit, out);
}

void BinaryTreeFinder::skip(const MatchWindow& window, uint32_t pos) { enter<false>(window, pos, 0, nullptr); }

template <bool COLLECT>
int BinaryTreeFinder::enter(const MatchWindow& window, uint32_t pos, uint32_t limit, Match* out) {
  // Positions before the window's start are never referred to again.
  if (next_link_ < window.start()) next_link_ = window.start();
  // Earlier positions that waited for their bytes join first, in order.
  for (; next_link_ < pos && window.end() - next_link_ >= nice_; ++next_link_) {
    walk<false, true>(window, next_link_, 0, 0, 0, nullptr);
  }

  const uint8_t* data = window.data();
  const uint8_t* cur = data + pos;
  const uint32_t lowest = window.lowest_reach(pos);
  int count = 0;
  uint32_t best_len = 0;

  // These tables only point at candidates, which are checked: pos goes in at once.
  uint32_t& slot2 = head2_[value2(cur)];
  uint32_t& slot3 = head3_[hash3(cur)];
  if (COLLECT) {
    uint32_t c2 = slot2;
    if (c2 >= lowest && c2 < pos && pos - c2 <= MAX_SHORT_DISTANCE && limit >= 2) {
      out[count++] = {2, pos - c2};
      best_len = 2;
    }
    uint32_t c3 = slot3;
    if (c3 >= lowest && c3 < pos && limit >= 3) {
      uint32_t len = match_length(cur, data + c3, 0, std::min(nice_, limit));
      if (len >= 3 && len > best_len) {
        out[count++] = {len, pos - c3};
        best_len = len;
      }
    }
  }
  slot2 = pos;
  slot3 = pos;
  if (best_len < 2) best_len = 2;  // hash collisions can yield shorter tree matches

  if (next_link_ == pos && window.end() - pos >= nice_) {
    ++next_link_;
    return walk<COLLECT, true>(window, pos, limit, best_len, count, out);
  }
  return COLLECT ? walk<true, false>(window, pos, limit, best_len, count, out) : count;
}

// Walking down from the root, each node goes to pos's smaller or larger side,
// and the walk continues on the side that may still hold nodes on the other
// side of pos. Bytes common to both bounds so far need no second comparison.
// Linking, pos becomes the new root, the nodes passed hang on its sides, and
// the walk must compare nice bytes however few a match may use.
template <bool COLLECT, bool LINK>
int BinaryTreeFinder::walk(const MatchWindow& window, uint32_t pos, uint32_t limit, uint32_t best_len, int count,
                           Match* out) {
  const uint8_t* data = window.data();
  const uint8_t* cur = data + pos;
  const uint32_t lowest = window.lowest_reach(pos);
  const uint32_t compare = LINK ? nice_ : std::min(nice_, limit);
  int depth = depth_;

  uint32_t& root = head4_[hash4(cur)];
  uint32_t candidate = root;
  if (LINK) root = pos;
  uint32_t* smaller = &tree_[2 * (pos & (lz::WINDOW_SIZE - 1))];
  uint32_t* larger = smaller + 1;
  uint32_t smaller_len = 0;  // bytes shared with the nearest smaller node so far
  uint32_t larger_len = 0;
  while (true) {
    if (depth-- <= 0 || candidate < lowest || candidate >= pos) {
      if (LINK) {
        *smaller = NO_POSITION;
        *larger = NO_POSITION;
      }
      break;
    }
    uint32_t* node = &tree_[2 * (candidate & (lz::WINDOW_SIZE - 1))];
    const uint8_t* other = data + candidate;
    uint32_t len = match_length(cur, other, smaller_len < larger_len ? smaller_len : larger_len, compare);
    if (COLLECT && std::min(len, limit) > best_len) {
      best_len = std::min(len, limit);
      out[count++] = {best_len, pos - candidate};
    }
    if (len >= compare) {
      // pos equals the node as far as the walk looks. Linking, that covers
      // every byte the tree sorts by, so pos can take over the node's children.
      if (LINK) {
        *smaller = node[0];
        *larger = node[1];
      }
      break;
    }
    if (other[len] < cur[len]) {
      if (LINK) *smaller = candidate;
      smaller = node + 1;
      smaller_len = len;
      candidate = node[1];
    } else {
      if (LINK) *larger = candidate;
      larger = node;
      larger_len = len;
      candidate = node[0];
    }
  }
  return count;
}

void BinaryTreeFinder::shift(uint32_t shift) {
  next_link_ = next_link_ >= shift ? next_link_ - shift : 0;
  for (std::vector<uint32_t>* table : {&head4_, &tree_, &head3_, &head2_}) {
    for (uint32_t& p : *table) p = shifted_position(p, shift);
  }
}

}  // namespace pack
