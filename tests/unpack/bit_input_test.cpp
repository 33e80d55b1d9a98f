#include "unpack/bit_input.h"

#include <gtest/gtest.h>

#include <vector>

#include "unpack/memory_streams.h"

TEST(BitReader, PeekAtBitSevenSpansThreeBytes) {
  // 0000000|1  00100011  1111111|0 : one bit, a byte, seven bits.
  const u8 bytes[] = {0x01, 0x23, 0xFE, 0xFF, 0x00};
  BitReader in{bytes, 7};
  EXPECT_EQ(in.peek16(), 0x91FFu);
  EXPECT_EQ(in.read_bits(3), 4u);
  EXPECT_EQ(in.byte_position(), 1);
  EXPECT_EQ(in.bit_position(), 2u);
  in.align_to_byte();
  EXPECT_EQ(in.byte_position(), 2);
  EXPECT_EQ(in.bit_position(), 0u);
  in.align_to_byte();
  EXPECT_EQ(in.byte_position(), 2);
}

namespace {

// 65,536 bytes of packed data, all of them offered unless a test offers a part.
class Refill : public ::testing::Test {
 protected:
  void SetUp() override {
    for (int i = 0; i < 65536; i++) data.push_back(u8(i * 7 % 251));
    offer(0, 65536);
  }
  void offer(size_t from, size_t size) { source.reset(data.data() + from, size); }
  size_t packed_read() const { return data.size() - source.left(); }
  u8 at(i32 position) const { return input.bits.data[position]; }

  std::vector<u8> data;
  MemorySource source;
  PackedInput input{source};
};

}  // namespace

TEST_F(Refill, MovesUnreadBytesOnlyPastPosition16384) {
  ASSERT_TRUE(input.refill());
  ASSERT_EQ(input.input_top, 32768);
  EXPECT_EQ(input.read_border, 32768 - 30);

  // A full buffer at 16,384: nothing moves and nothing fits.
  input.bits.cursor = 16384 * 8 + 5;
  ASSERT_TRUE(input.refill());
  EXPECT_EQ(input.input_top, 32768);
  EXPECT_EQ(input.bits.cursor, 16384u * 8 + 5);
  EXPECT_EQ(packed_read(), 32768u);

  // One byte further: the unread 16,383 bytes move to the front, the bit
  // position survives, and the request is rounded down to 16,384.
  input.bits.cursor = 16385 * 8 + 5;
  ASSERT_TRUE(input.refill());
  EXPECT_EQ(input.bits.cursor, 5u);
  EXPECT_EQ(input.input_top, 16383 + 16384);
  EXPECT_EQ(packed_read(), 32768u + 16384);
  EXPECT_EQ(at(0), data[16385]);
  EXPECT_EQ(at(16383), data[32768]);
  EXPECT_EQ(at(32766), data[32768 + 16383]);
}

TEST_F(Refill, RequestsAreMultiplesOf16) {
  offer(0, 100);
  ASSERT_TRUE(input.refill());
  ASSERT_EQ(input.input_top, 100);
  offer(100, 65436);
  ASSERT_TRUE(input.refill());
  EXPECT_EQ(input.input_top, 100 + 32656);
}

TEST_F(Refill, FailsPastTheValidDataOrOnReadErrorButNotAtTheEnd) {
  offer(0, 40);
  ASSERT_TRUE(input.refill());
  input.bits.cursor = 40 * 8;  // exactly at the end: nothing left, still fine
  EXPECT_TRUE(input.refill());
  EXPECT_EQ(input.input_top, 40);
  EXPECT_EQ(input.read_border, 10);
  input.bits.cursor = 41 * 8;
  EXPECT_FALSE(input.refill());

  input.bits.cursor = 0;
  source.fails_at_end = true;  // the source answers -1
  EXPECT_FALSE(input.refill());
}
