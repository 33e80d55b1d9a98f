// One parsed step of the LZ stream (a literal or a match of some kind), the
// recent-distance state it changes, and the slot arithmetic of its codes.
#pragma once

#include <cstdint>

#include "pack/lz_format.h"

namespace pack {

enum class ItemKind : uint8_t {
  LITERAL,
  NEW_MATCH,      // 271..298: any distance, pushed onto the recent distances
  REP_MATCH,      // 259..262: a recent distance, moved to the front
  LAST_MATCH,     // 258: last_len bytes at the newest distance, nothing changes
  SHORT_MATCH,    // 263..270: two bytes at distance 1..256, pushed
  FILTER_RECORD,  // 257: a filter record's bytes follow; produces nothing
  FILTER_BYTE,    // one byte of a filter record, 8 plain bits (in distance)
};

struct LzItem {
  uint32_t distance;  // matches: the distance; literals: the byte
  uint16_t length;    // bytes produced; 1 for a literal
  ItemKind kind;
  uint8_t rep_index;  // REP_MATCH: which recent distance (0 newest)

  static LzItem literal(uint8_t byte) { return {byte, 1, ItemKind::LITERAL, 0}; }
};
static_assert(sizeof(LzItem) == 8, "items are kept by the million");

// The decoder's rep_dist ring and last_len. Its last_dist always equals
// dist[0]: every match kind but 258 leaves its distance there, and 258
// changes nothing.
struct RepState {
  uint32_t dist[4] = {};
  uint32_t last_len = 0;

  bool operator==(const RepState& other) const {
    return last_len == other.last_len && dist[0] == other.dist[0] && dist[1] == other.dist[1] &&
           dist[2] == other.dist[2] && dist[3] == other.dist[3];
  }

  void push(uint32_t distance) {
    dist[3] = dist[2];
    dist[2] = dist[1];
    dist[1] = dist[0];
    dist[0] = distance;
  }
  void promote(int index) {
    uint32_t distance = dist[index];
    for (; index > 0; --index) dist[index] = dist[index - 1];
    dist[0] = distance;
  }
  void apply(const LzItem& item) {
    switch (item.kind) {
      case ItemKind::NEW_MATCH:
      case ItemKind::SHORT_MATCH:
        push(item.distance);
        last_len = item.length;
        break;
      case ItemKind::REP_MATCH:
        promote(item.rep_index);
        last_len = item.length;
        break;
      case ItemKind::LITERAL:
      case ItemKind::LAST_MATCH:
      case ItemKind::FILTER_RECORD:
      case ItemKind::FILTER_BYTE:
        break;
    }
  }
};

// New matches decode one byte longer from lz::LONGER_MATCH_DIST1 and two from lz::LONGER_MATCH_DIST2.
inline uint32_t far_adjustment(uint32_t distance) {
  return (distance >= lz::LONGER_MATCH_DIST1) + (distance >= lz::LONGER_MATCH_DIST2);
}
inline uint32_t min_new_length(uint32_t distance) { return MIN_NEW_LENGTH + far_adjustment(distance); }
inline uint32_t max_new_length(uint32_t distance) {
  return MIN_NEW_LENGTH + LENGTH_CODES - 1 + far_adjustment(distance);
}

struct LengthSlots {
  uint8_t slot[LENGTH_CODES] = {};
  constexpr LengthSlots() {
    for (int s = 0; s < 28; ++s) {
      for (uint32_t c = lz::length_base[s]; c < lz::length_base[s] + (1u << lz::length_bits[s]); ++c) slot[c] = s;
    }
  }
};
constexpr LengthSlots LENGTH_SLOTS{};

// Slot of a length code (the length minus its minimum), 0..255 -> 0..27.
inline uint32_t length_slot(uint32_t code) { return LENGTH_SLOTS.slot[code]; }

// Slot of a distance minus one, 0..0x3FFFFF -> 0..59.
inline uint32_t dist_slot(uint32_t value) {
  if (value < 4) return value;
  if (value < 0x20000) {
    uint32_t log = 31 - __builtin_clz(value);
    return 2 * log + ((value >> (log - 1)) & 1);
  }
  if (value < 0x100000) return 34 + ((value - 0x20000) >> 16);
  return 48 + ((value - 0x100000) >> 18);
}

// Slot of a short distance minus one, 0..255 -> 0..7.
inline uint32_t short_slot(uint32_t value) {
  if (value < 8) return value >> 2;
  if (value < 128) return 30 - __builtin_clz(value);
  return value < 192 ? 6 : 7;
}

}  // namespace pack
