// Constants of the format 2.9 LZ stream: window, symbols, length and distance slots.
#pragma once

#include "platform/base.h"

namespace lz {

constexpr u32 WINDOW_SIZE = 0x400000;
constexpr u32 WINDOW_MASK = WINDOW_SIZE - 1;

// Alphabet sizes of the four coded tables and of the code-length table.
constexpr u32 MAIN_SYMBOLS = 299;
constexpr u32 DIST_SYMBOLS = 60;
constexpr u32 LOW_DIST_SYMBOLS = 17;
constexpr u32 REP_LEN_SYMBOLS = 28;
constexpr u32 BIT_LENGTH_SYMBOLS = 20;
constexpr u32 TABLE_LENGTHS = MAIN_SYMBOLS + DIST_SYMBOLS + LOW_DIST_SYMBOLS + REP_LEN_SYMBOLS;
static_assert(TABLE_LENGTHS == 404, "the table set codes 404 lengths");

// Main-table symbols.
constexpr u32 END_OF_BLOCK = 256;
constexpr u32 FILTER_RECORD = 257;
constexpr u32 REPEAT_LAST_MATCH = 258;
constexpr u32 RECENT_MATCH = 259;  // 259..262: rep_dist[symbol - 259]
constexpr u32 SHORT_MATCH = 263;   // 263..270: 2 bytes at a short distance
constexpr u32 NEW_MATCH = 271;     // 271..298: length slot symbol - 271

constexpr u8 length_base[28] = {0,  1,  2,  3,  4,  5,  6,  7,  8,  10,  12,  14,  16,  20,
                                24, 28, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224};
constexpr u8 length_bits[28] = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2, 2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5};
constexpr u8 short_base[8] = {0, 4, 8, 16, 32, 64, 128, 192};
constexpr u8 short_bits[8] = {2, 2, 3, 4, 5, 6, 6, 6};

// New matches this far away or farther are one byte longer than coded, and
// again one byte longer from the second threshold.
constexpr u32 LONGER_MATCH_DIST1 = 0x2000;
constexpr u32 LONGER_MATCH_DIST2 = 0x40000;

// The longest write of one LZ step: a new match of the last length slot with
// all extra bits set at a distance past both thresholds.
constexpr u32 MAX_MATCH = length_base[27] + 3 + (1u << length_bits[27]) - 1 + 2;
static_assert(MAX_MATCH == 260, "the flush margin is built on this");
static_assert(length_base[27] + 2 + (1u << length_bits[27]) - 1 <= MAX_MATCH, "recent matches are shorter");

// Distance slots: dist_slot_counts[b] slots in a row have b extra bits.
struct DistanceSlots {
  u32 base[DIST_SYMBOLS];
  u8 bits[DIST_SYMBOLS];
};

constexpr DistanceSlots make_distance_slots() {
  constexpr u8 dist_slot_counts[19] = {4, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 14, 0, 12};
  DistanceSlots slots{};
  u32 slot = 0, total = 0;
  for (u32 bits = 0; bits < 19; bits++)
    for (u32 n = 0; n < dist_slot_counts[bits]; n++, slot++) {
      slots.base[slot] = total;
      slots.bits[slot] = u8(bits);
      total += 1u << bits;
    }
  return slots;
}

constexpr DistanceSlots distance_slots = make_distance_slots();
static_assert(distance_slots.base[59] + (1u << distance_slots.bits[59]) == WINDOW_SIZE, "slots cover the window");
static_assert(distance_slots.base[30] == 32768 && distance_slots.base[48] == 1048576, "slot bases");

// Slots above this one take their low 4 bits from the low-distance table.
constexpr u32 LAST_DIRECT_SLOT = 9;

// The bits that follow a code in the stream, which the tables read with it:
// length bits after a new match or a repeat length, distance bits after a
// short match or a distance slot (without the low 4 of the upper slots).
struct ExtraBits {
  u8 main[MAIN_SYMBOLS];
  u8 dist[DIST_SYMBOLS];
};

constexpr ExtraBits make_extra_bits() {
  ExtraBits extra{};
  for (u32 slot = 0; slot < 8; slot++) extra.main[SHORT_MATCH + slot] = short_bits[slot];
  for (u32 slot = 0; slot < 28; slot++) extra.main[NEW_MATCH + slot] = length_bits[slot];
  for (u32 slot = 0; slot < DIST_SYMBOLS; slot++)
    extra.dist[slot] = u8(distance_slots.bits[slot] - (slot > LAST_DIRECT_SLOT ? 4 : 0));
  return extra;
}

constexpr ExtraBits extra_bits = make_extra_bits();
static_assert(NEW_MATCH + 28 == MAIN_SYMBOLS && extra_bits.dist[59] == 14, "extra bits");

// The most bits one LZ step reads: main code, length extra bits, distance
// code, the distance's high extra bits and its low-distance code.
constexpr u32 MAX_STEP_BITS = 15 + 5 + 15 + 14 + 15;
static_assert(MAX_STEP_BITS <= 64, "one step stays within 8 bytes of input");

}  // namespace lz
