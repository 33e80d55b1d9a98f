#include "unpack/huff_table.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

namespace {

// Decodes symbols from a bit pattern given as text ("0110..."), zero-padded.
struct Decoded {
  std::vector<u32> symbols;
  std::vector<u32> lengths;
};

Decoded decode(const HuffTable& table, const std::string& pattern, int count) {
  std::vector<u8> bytes(pattern.size() / 8 + 64, 0);
  for (size_t i = 0; i < pattern.size(); i++)
    if (pattern[i] == '1') bytes[i / 8] |= u8(0x80 >> (i % 8));
  BitReader in{bytes.data(), 0};
  Decoded out;
  for (int i = 0; i < count; i++) {
    u32 before = in.cursor;
    out.symbols.push_back(table.decode(in));
    out.lengths.push_back(in.cursor - before);
  }
  return out;
}

HuffTable build(const std::vector<u8>& lengths) {
  HuffTable table;
  table.build(lengths.data(), u32(lengths.size()));
  return table;
}

}  // namespace

TEST(HuffTable, AllZeroLengthsDecodeFirstSymbolIn15Bits) {
  HuffTable table = build(std::vector<u8>(299, 0));
  Decoded d = decode(table, std::string(16, '1') + std::string(16, '0') + "1010110011110000", 3);
  EXPECT_EQ(d.symbols, (std::vector<u32>{0, 0, 0}));
  EXPECT_EQ(d.lengths, (std::vector<u32>{15, 15, 15}));
}

// Two codes of length 1 saturate limit[1] at 65,535; ignoring the lowest
// peeked bit is what lets sixteen one-bits still decode in 1 bit.
TEST(HuffTable, TwoOneBitCodesDecodeEvenSixteenOnes) {
  HuffTable table = build({0, 1, 0, 1});
  Decoded d = decode(table, "0" + std::string(16, '1') + "0000000000000000", 3);
  EXPECT_EQ(d.symbols, (std::vector<u32>{1, 3, 3}));
  EXPECT_EQ(d.lengths, (std::vector<u32>{1, 1, 1}));
}

TEST(HuffTable, CodesAreCanonicalAndLengthsTakenModulo16) {
  for (const std::vector<u8>& lengths : {std::vector<u8>{1, 2, 2}, std::vector<u8>{0x11, 0xF2, 0x22}}) {
    Decoded d = decode(build(lengths),
                       "0"
                       "10"
                       "11"
                       "0",
                       4);
    EXPECT_EQ(d.symbols, (std::vector<u32>{0, 1, 2, 0}));
    EXPECT_EQ(d.lengths, (std::vector<u32>{1, 2, 2, 1}));
  }
}

// One code of length 2 (symbol 1, code 00). Everything else falls to length
// 15 and indexes past the one used entry: into the cleared entries (symbol 0)
// and, past the alphabet, back to the first sorted symbol.
TEST(HuffTable, IndexPastAlphabetDecodesFirstSortedSymbol) {
  HuffTable table = build({0, 2, 0});
  struct Case {
    const char* bits;
    u32 symbol, length;
  } cases[] = {
      {"0000000000000000", 1, 2},   // the one real code
      {"0100000000000000", 0, 15},  // index 1: a cleared entry
      {"0100000000000010", 0, 15},  // index 2: a cleared entry
      {"0100000000000100", 1, 15},  // index 3 = symbol_count: entry 0
      {"1111111111111111", 1, 15},
  };
  for (const Case& c : cases) {
    Decoded d = decode(table, c.bits, 1);
    EXPECT_EQ(d.symbols[0], c.symbol) << c.bits;
    EXPECT_EQ(d.lengths[0], c.length) << c.bits;
  }
}

// Random complete codes: start from one leaf and split random leaves.
static std::vector<u8> complete_code(std::mt19937& rng, u32 count, u32 used) {
  std::vector<u8> leaves{0};
  while (leaves.size() < used) {
    size_t i = rng() % leaves.size();
    if (leaves[i] == 15) continue;
    leaves[i]++;
    leaves.push_back(leaves[i]);
  }
  std::vector<u8> lengths(count, 0);
  std::vector<u32> order(count);
  for (u32 i = 0; i < count; i++) order[i] = i;
  std::shuffle(order.begin(), order.end(), rng);
  for (u32 i = 0; i < used; i++) lengths[order[i]] = leaves[i];
  return lengths;
}

// The lookup must reproduce the walk for every possible 16-bit peek, on
// complete, incomplete, over-subscribed and out-of-range length sets.
TEST(HuffTable, LookupAgreesWithWalkForEveryPeekValue) {
  std::mt19937 rng(29);
  const u32 sizes[] = {299, 60, 17, 28, 20, 2, 1};
  std::vector<u8> bytes(8, 0);
  for (int round = 0; round < 160; round++) {
    u32 count = sizes[round % 7];
    std::vector<u8> lengths;
    switch (round / 7 % 4) {
      case 0:
        lengths = complete_code(rng, count, count);
        break;
      case 1:
        lengths = complete_code(rng, count, 1 + rng() % count);
        break;
      case 2:  // random, mostly over-subscribed
        for (u32 i = 0; i < count; i++) lengths.push_back(u8(rng() % 16));
        break;
      case 3:  // sparse, with values above 15
        for (u32 i = 0; i < count; i++) lengths.push_back(rng() % 4 ? 0 : u8(rng()));
        break;
    }
    HuffTable table = build(lengths);
    for (u32 v = 0; v < 0x10000; v++) {
      bytes[0] = u8(v >> 8);
      bytes[1] = u8(v);
      BitReader fast{bytes.data(), 0}, walk{bytes.data(), 0};
      ASSERT_EQ(table.decode(fast), table.decode_by_walk(walk)) << "round " << round << " v " << v;
      ASSERT_EQ(fast.cursor, walk.cursor) << "round " << round << " v " << v;
    }
  }
}

// With extra bits, a decode reads the code and then its symbol's extra bits,
// in one count, also when the lookup goes ahead of a refill, or with a
// refill between the two; the bits before the code (a bit offset) and after
// the extra bits are not touched.
TEST(HuffTable, ExtraBitsAreReadWithTheCode) {
  std::mt19937 rng(2024);
  const u32 sizes[] = {299, 60, 28, 17};
  std::vector<u8> bytes(32, 0);
  for (int round = 0; round < 24; round++) {
    u32 count = sizes[round % 4];
    std::vector<u8> lengths = complete_code(rng, count, round % 3 ? count : 1 + rng() % count);
    std::vector<u8> extra_bits(count);
    for (u8& e : extra_bits) e = u8(rng() % (HuffTable::MAX_EXTRA + 1));
    HuffTable plain = build(lengths), table;
    table.build(lengths.data(), count, extra_bits.data());
    for (u32 v = 0; v < 0x10000; v++) {
      u32 offset = rng() % 8, tail = rng() & 0xFFFF;
      u64 stream = (u64(v) << 48 | u64(tail) << 32) >> offset;
      for (int i = 0; i < 8; i++) bytes[i] = u8(stream >> (56 - 8 * i));
      BitReader walk{bytes.data(), offset};
      u32 symbol = plain.decode_by_walk(walk);
      u32 code_length = walk.cursor - offset, n = extra_bits[symbol];
      u32 expected_extra = u32((u64(v) << 16 | tail) >> (32 - code_length - n)) & ((1u << n) - 1);

      u32 extra = ~0u;
      // A 32-bit word holds at most 24 bits after a refill: longer ones
      // take the form with a refill between code and extra bits.
      if (code_length + n <= BitBuffer::REFILL_BITS) {
        BitBuffer in(BitReader{bytes.data(), offset});
        u32 entry = table.lookup(in);
        in.refill();
        ASSERT_EQ(table.decode(in, entry, extra), symbol) << "round " << round << " v " << v;
        ASSERT_EQ(extra, expected_extra) << "round " << round << " v " << v;
        ASSERT_EQ(in.cursor(), offset + code_length + n) << "round " << round << " v " << v;
      }
      BitBuffer split(BitReader{bytes.data(), offset});
      extra = ~0u;
      ASSERT_EQ(table.decode_refilling(split, extra), symbol) << "round " << round << " v " << v;
      ASSERT_EQ(extra, expected_extra) << "round " << round << " v " << v;
      ASSERT_EQ(split.cursor(), offset + code_length + n) << "round " << round << " v " << v;
    }
  }
}
