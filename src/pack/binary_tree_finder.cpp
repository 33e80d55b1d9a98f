#include "pack/binary_tree_finder.h"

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

BinaryTreeFinder::BinaryTreeFinder()
    : head4_(size_t{1} << HASH4_BITS, NO_POSITION),
      tree_(2 * size_t{lz::WINDOW_SIZE}, NO_POSITION),
      head3_(size_t{1} << HASH3_BITS, NO_POSITION),
      head2_(size_t{1} << 16, NO_POSITION) {}

int BinaryTreeFinder::find(const MatchWindow& window, uint32_t pos, uint32_t limit, int depth, uint32_t nice,
                           Match* out) {
  return insert<true>(window, pos, limit, depth, nice, out);
}

void BinaryTreeFinder::skip(const MatchWindow& window, uint32_t pos, uint32_t limit, int depth, uint32_t nice) {
  insert<false>(window, pos, limit, depth, nice, nullptr);
}

// The tree under a hash holds earlier positions ordered by the bytes that
// follow them; pos becomes the new root. Walking down from the old root, each
// node goes to pos's smaller or larger side, and the walk continues on the
// side that may still hold nodes on the other side of pos. Bytes common to
// both bounds so far need no second comparison.
template <bool COLLECT>
int BinaryTreeFinder::insert(const MatchWindow& window, uint32_t pos, uint32_t limit, int depth, uint32_t nice,
                             Match* out) {
  const uint8_t* data = window.data();
  const uint8_t* cur = data + pos;
  const uint32_t lowest = window.lowest_reach(pos);
  if (nice > limit) nice = limit;
  int count = 0;
  uint32_t best_len = 0;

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
      uint32_t len = match_length(cur, data + c3, 0, nice);
      if (len >= 3 && len > best_len) {
        out[count++] = {len, pos - c3};
        best_len = len;
      }
    }
  }
  slot2 = pos;
  slot3 = pos;
  if (best_len < 2) best_len = 2;  // hash collisions can yield shorter tree matches

  uint32_t& root = head4_[hash4(cur)];
  uint32_t candidate = root;
  root = pos;
  uint32_t* smaller = &tree_[2 * (pos & (lz::WINDOW_SIZE - 1))];
  uint32_t* larger = smaller + 1;
  uint32_t smaller_len = 0;  // bytes shared with the nearest smaller node so far
  uint32_t larger_len = 0;
  while (true) {
    if (depth-- <= 0 || candidate < lowest || candidate >= pos) {
      *smaller = NO_POSITION;
      *larger = NO_POSITION;
      break;
    }
    uint32_t* node = &tree_[2 * (candidate & (lz::WINDOW_SIZE - 1))];
    const uint8_t* other = data + candidate;
    uint32_t len = match_length(cur, other, smaller_len < larger_len ? smaller_len : larger_len, nice);
    if (COLLECT && len > best_len) {
      best_len = len;
      out[count++] = {len, pos - candidate};
    }
    if (len >= nice) {
      // pos equals the node as far as we look: it takes over the node's children.
      *smaller = node[0];
      *larger = node[1];
      break;
    }
    if (other[len] < cur[len]) {
      *smaller = candidate;
      smaller = node + 1;
      smaller_len = len;
      candidate = node[1];
    } else {
      *larger = candidate;
      larger = node;
      larger_len = len;
      candidate = node[0];
    }
  }
  return count;
}

void BinaryTreeFinder::shift(uint32_t shift) {
  for (std::vector<uint32_t>* table : {&head4_, &tree_, &head3_, &head2_}) {
    for (uint32_t& p : *table) p = shifted_position(p, shift);
  }
}

}  // namespace pack
