// The bytes matches can refer to: the history before the block being parsed
// (up to one LZ window of it), the block itself and a few bytes after it.
// Positions are indexes into one buffer that slides down by a whole window
// when it fills, so the finders' tables can index by position modulo the window.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "pack/byte_stream.h"
#include "pack/lz_format.h"

namespace pack {

// Largest distance we send. A full window would make a position share its
// modular table slot with the one it refers to.
constexpr uint32_t MAX_DISTANCE = lz::WINDOW_SIZE - 1;

// Largest block the parsers take at once.
constexpr uint32_t MAX_BLOCK = 1u << 20;

// Bytes past a block the finders may read to hash its last positions.
constexpr uint32_t HASH_LOOKAHEAD = 4;

struct Match {
  uint32_t length;
  uint32_t distance;
};

// Table entry of no position.
constexpr uint32_t NO_POSITION = UINT32_MAX;

class MatchWindow {
 public:
  MatchWindow();

  const uint8_t* data() const { return buffer_.data(); }
  // Bytes held.
  uint32_t end() const { return end_; }
  // First position matches may reach: the start of the current solid group.
  uint32_t start() const { return start_; }
  // Lowest position a match from pos may reach.
  uint32_t lowest_reach(uint32_t pos) const { return pos - start_ > MAX_DISTANCE ? pos - MAX_DISTANCE : start_; }

  // A non-solid file begins: nothing held so far may be referred to.
  void restart() { start_ = end_; }

  // Whether the buffer must slide before a block at pos.
  bool needs_slide(uint32_t pos) const { return pos >= 2 * lz::WINDOW_SIZE; }
  // Drops the oldest lz::WINDOW_SIZE bytes; every position moves down by that much.
  void slide();

  // Appends count bytes from source, fewer when it ends; returns how many.
  // The buffer holds a block after two windows of history.
  size_t append(ByteSource& source, size_t count);

 private:
  std::vector<uint8_t> buffer_;
  uint32_t end_ = 0;
  uint32_t start_ = 0;
};

// Length of the common prefix of a and b, from `start` up to `limit` bytes.
inline uint32_t match_length(const uint8_t* a, const uint8_t* b, uint32_t start, uint32_t limit) {
  static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__, "the first differing byte is the lowest");
  uint32_t len = start;
  while (len + 8 <= limit) {
    uint64_t x, y;
    std::memcpy(&x, a + len, 8);
    std::memcpy(&y, b + len, 8);
    if (x != y) return len + (__builtin_ctzll(x ^ y) >> 3);
    len += 8;
  }
  while (len < limit && a[len] == b[len]) ++len;
  return len;
}

// Moves a table entry down with the buffer; entries that fall off become NO_POSITION.
inline uint32_t shifted_position(uint32_t pos, uint32_t shift) {
  return pos != NO_POSITION && pos >= shift ? pos - shift : NO_POSITION;
}

}  // namespace pack
