/*
 * Checks the encoder's code tables and helpers. Every distance in the window, and every length or
 * short distance below 256, must land in a slot whose base and extra bits cover it. The shortest
 * allowed new match must grow with distance. The recent-distance state must follow the decoder's
 * rules, and the bit writer must pack fields most significant bit first.
 */
#include <gtest/gtest.h>

#include <vector>

#include "pack/bit_writer.h"
#include "pack/lz_item.h"

using namespace pack;

TEST(LzSlots, EveryDistanceFallsInsideItsSlot) {
  for (uint32_t value = 0; value < lz::WINDOW_SIZE; ++value) {
    uint32_t slot = dist_slot(value);
    ASSERT_LT(slot, lz::DIST_SYMBOLS);
    ASSERT_GE(value, lz::distance_slots.base[slot]) << value;
    // The offset from the slot's base must fit the slot's extra bits, that is, be below 2^bits.
    ASSERT_LT(value - lz::distance_slots.base[slot], 1u << lz::distance_slots.bits[slot]) << value;
  }
}

TEST(LzSlots, EveryLengthAndShortDistanceFallsInsideItsSlot) {
  for (uint32_t value = 0; value < 256; ++value) {
    uint32_t slot = length_slot(value);
    ASSERT_LT(slot, 28u);
    EXPECT_GE(value, lz::length_base[slot]);
    EXPECT_LT(value - lz::length_base[slot], 1u << lz::length_bits[slot]);
    slot = short_slot(value);
    ASSERT_LT(slot, 8u);
    EXPECT_GE(value, lz::short_base[slot]);
    EXPECT_LT(value - lz::short_base[slot], 1u << lz::short_bits[slot]);
  }
}

TEST(LzSlots, FarDistancesRaiseTheShortestNewMatch) {
  // The thresholds 0x2000 and 0x40000 match the stream inspector's length bonus for distances at
  // or beyond those values.
  EXPECT_EQ(min_new_length(0x1FFF), 3u);
  EXPECT_EQ(min_new_length(0x2000), 4u);
  EXPECT_EQ(min_new_length(0x3FFFF), 4u);
  EXPECT_EQ(min_new_length(0x40000), 5u);
  EXPECT_EQ(max_new_length(0x40000), lz::MAX_MATCH);
}

TEST(RepState, FollowsTheDecodersRecentDistanceRules) {
  RepState s;
  s.apply({10, 5, ItemKind::NEW_MATCH, 0});
  s.apply({20, 2, ItemKind::SHORT_MATCH, 0});
  s.apply({30, 7, ItemKind::NEW_MATCH, 0});
  s.apply({40, 3, ItemKind::NEW_MATCH, 0});
  // NEW_MATCH and SHORT_MATCH each push their distance to the front, so the four read newest
  // first.
  EXPECT_EQ(std::vector<uint32_t>(s.dist, s.dist + 4), (std::vector<uint32_t>{40, 30, 20, 10}));
  // REP_MATCH with index 2 moves dist[2] = 20 to the front and shifts 40 and 30 down one place,
  // while 10 stays last.
  s.apply({20, 9, ItemKind::REP_MATCH, 2});
  EXPECT_EQ(std::vector<uint32_t>(s.dist, s.dist + 4), (std::vector<uint32_t>{20, 40, 30, 10}));
  EXPECT_EQ(s.last_len, 9u);
  // Repeating the last match and writing a literal change neither the distances nor the last
  // length.
  s.apply({20, 9, ItemKind::LAST_MATCH, 0});
  s.apply(LzItem::literal('x'));
  EXPECT_EQ(std::vector<uint32_t>(s.dist, s.dist + 4), (std::vector<uint32_t>{20, 40, 30, 10}));
  EXPECT_EQ(s.last_len, 9u);
}

TEST(BitWriter, WritesFieldsMostSignificantBitFirstAndPadsWithZeros) {
  std::vector<uint8_t> out;
  BitWriter bits(out);
  bits.put(0b1, 1);
  bits.put(0b0110, 4);
  bits.put(0x1ABCD, 17);
  EXPECT_EQ(bits.bit_count(), 22u);
  // The 22 bits are padded with zeros to 24, making three bytes; the second align adds nothing
  // because the writer is already on a byte boundary.
  bits.align();
  bits.align();
  // 1 0110 11010101111001101 00
  EXPECT_EQ(out, (std::vector<uint8_t>{0xB6, 0xAF, 0x34}));
}
