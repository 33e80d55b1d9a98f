/*
 * Checks that write_table_set emits a set of code lengths which the stream inspector decodes back
 * to the same lengths, in exactly the bits that table_set_bits announces, and that a set written
 * against the previous one decodes correctly and is no larger than the same set sent on its own.
 * One helper writes a set into a padded byte buffer; the other builds seven fixed length patterns
 * from a seeded generator. A delta set is decoded by the same inspector, into the same buffer,
 * right after the set it was written against, so that order must be kept.
 */
#include "pack/table_writer.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "lz_stream_inspector.h"
#include "pack/lz_format.h"

using namespace pack;

namespace {

using Lengths = std::vector<uint8_t>;

// previous is the base for deltas, and the tests pass all zeros when a set has no predecessor.
// bit_count is read before align, so it excludes the padding to a whole byte that the returned
// buffer carries.
std::vector<uint8_t> written(const Lengths& lengths, const Lengths& previous, uint64_t* bits = nullptr) {
  std::vector<uint8_t> out;
  BitWriter writer(out);
  write_table_set(writer, lengths.data(), previous.data());
  if (bits) *bits = writer.bit_count();
  writer.align();
  return out;
}

// Seed 5 makes the sets the same on every run. sparse may set fewer than 40 lengths because
// indices can repeat.
std::vector<Lengths> length_sets() {
  std::mt19937 rng(5);
  std::vector<Lengths> sets;
  Lengths dense(TABLE_LENGTHS), sparse(TABLE_LENGTHS, 0), runs(TABLE_LENGTHS, 0);
  for (uint8_t& l : dense) l = static_cast<uint8_t>(1 + rng() % 15);
  for (int i = 0; i < 40; ++i) sparse[rng() % TABLE_LENGTHS] = static_cast<uint8_t>(1 + rng() % 15);
  // For example, runs[149] is 8, runs[150] to runs[299] are 0, runs[300] to runs[400] are 5, and
  // the rest are 0.
  for (int i = 0; i < TABLE_LENGTHS; ++i) runs[i] = i < 150 ? 8 : i < 300 ? 0 : i < 401 ? 5 : 0;
  Lengths lone(TABLE_LENGTHS, 0);
  lone[256] = 1;
  Lengths tail(TABLE_LENGTHS, 9);  // two zeros at the very end
  tail[402] = tail[403] = 0;
  sets = {dense, sparse, runs, lone, tail, Lengths(TABLE_LENGTHS, 15), Lengths(TABLE_LENGTHS, 0)};
  return sets;
}

}  // namespace

TEST(TableWriter, SetsDecodeToTheirLengthsInTheBitsAnnounced) {
  const Lengths none(TABLE_LENGTHS, 0);
  for (const Lengths& lengths : length_sets()) {
    uint64_t bits;
    std::vector<uint8_t> out = written(lengths, none, &bits);
    EXPECT_EQ(bits, table_set_bits(lengths.data(), none.data()));
    LzStreamInspector inspector;
    Lengths decoded(TABLE_LENGTHS);
    ASSERT_TRUE(inspector.decode_table_set(out, decoded.data()));
    EXPECT_EQ(decoded, lengths);
  }
}

TEST(TableWriter, SendsSimilarSetsAsDeltasFromThePreviousOne) {
  const Lengths none(TABLE_LENGTHS, 0);
  for (const Lengths& first : length_sets()) {
    Lengths second = first;
    // Adding 3 modulo 16 can make a length zero, as 13 becomes 0, so a delta may also remove a
    // code; it can also wrap, as 14 becomes 1.
    second[7] = static_cast<uint8_t>((second[7] + 3) % 16);
    second[300] = 0;
    LzStreamInspector inspector;
    Lengths decoded(TABLE_LENGTHS);
    ASSERT_TRUE(inspector.decode_table_set(written(first, none), decoded.data()));
    std::vector<uint8_t> after_first = written(second, first);
    ASSERT_TRUE(inspector.decode_table_set(after_first, decoded.data()));
    EXPECT_EQ(decoded, second);
    EXPECT_LE(after_first.size(), written(second, none).size());
  }
  // Dense lengths that barely change: deltas of 0 cost about a bit each.
  Lengths dense = length_sets()[0];
  Lengths changed = dense;
  // Lengths 1 to 14 go up by one and 15 becomes 1, so the length always changes and stays within 1
  // to 15.
  changed[100] = static_cast<uint8_t>(changed[100] % 15 + 1);
  LzStreamInspector inspector;
  Lengths decoded(TABLE_LENGTHS);
  ASSERT_TRUE(inspector.decode_table_set(written(dense, none), decoded.data()));
  std::vector<uint8_t> delta = written(changed, dense);
  ASSERT_TRUE(inspector.decode_table_set(delta, decoded.data()));
  EXPECT_EQ(decoded, changed);
  // Only the second decode counts as a delta set, so the first set sent from nothing must not be
  // counted as one.
  EXPECT_EQ(inspector.stats.delta_table_sets, 1);
  EXPECT_LT(delta.size() * 3, written(changed, none).size());
}
