// The standard filters on their worked examples, and the inputs that would
// reach outside the machine's memory.
#include "unpack/std_filters.h"

#include <gtest/gtest.h>

#include <vector>

#include "unpack/filter_vm.h"

using namespace vm;

namespace {

struct Memory {
  std::vector<u8> bytes = std::vector<u8>(MEMORY_SIZE + SPARE_BYTES, 0xCC);
  u32 reg[8] = {};

  // Places the block at 0 and runs the filter with size and file position.
  void run(u32 type, const std::vector<u8>& block, u32 r0 = 0, u32 r1 = 0, u32 file_pos = 0) {
    std::copy(block.begin(), block.end(), bytes.begin());
    store32(&bytes[GLOBAL_ADDR + G_BLOCK_SIZE], u32(block.size()));
    store32(&bytes[GLOBAL_ADDR + G_OUTPUT_ADDR], 0);
    reg[0] = r0;
    reg[1] = r1;
    reg[4] = u32(block.size());
    reg[6] = file_pos;
    run_standard_filter(type, bytes.data(), reg);
  }
  std::vector<u8> output() const {
    u32 address = load32(&bytes[GLOBAL_ADDR + G_OUTPUT_ADDR]), size = load32(&bytes[GLOBAL_ADDR + G_BLOCK_SIZE]);
    return {bytes.begin() + address, bytes.begin() + address + size};
  }
};

using Bytes = std::vector<u8>;

TEST(StdFilters, WorkedExamples) {
  struct Case {
    const char* name;
    u32 type;
    Bytes block;
    u32 r0, r1, file_pos;
    Bytes expected;
  } cases[] = {
      {"x86 call", STD_X86_CALL, {0xE8, 0x00, 0x10, 0x00, 0x00, 0x90}, 0, 0, 0, {0xE8, 0xFF, 0x0F, 0x00, 0x00, 0x90}},
      {"x86 negative",
       STD_X86_CALL,
       {0xE8, 0xFF, 0xFF, 0xFF, 0xFF, 0x90},
       0,
       0,
       0,
       {0xE8, 0xFF, 0xFF, 0xFF, 0x00, 0x90}},
      {"x86 far operand",
       STD_X86_CALL,
       {0xE8, 0x00, 0x00, 0x00, 0x01, 0x90},
       0,
       0,
       0,
       {0xE8, 0x00, 0x00, 0x00, 0x01, 0x90}},
      {"x86 file position",
       STD_X86_CALL,
       {0xE8, 0x00, 0x10, 0x00, 0x00, 0x90},
       0,
       0,
       0x100,
       {0xE8, 0xFF, 0x0E, 0x00, 0x00, 0x90}},
      {"x86 call ignores E9",
       STD_X86_CALL,
       {0xE9, 0x00, 0x10, 0x00, 0x00, 0x90},
       0,
       0,
       0,
       {0xE9, 0x00, 0x10, 0x00, 0x00, 0x90}},
      {"x86 call/jump takes E9",
       STD_X86_CALL_JUMP,
       {0xE9, 0x00, 0x10, 0x00, 0x00, 0x90},
       0,
       0,
       0,
       {0xE9, 0xFF, 0x0F, 0x00, 0x00, 0x90}},
      {"x86 skips the operand",
       STD_X86_CALL,
       {0xE8, 0xE8, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x90},
       0,
       0,
       0,
       {0xE8, 0xE7, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x90}},
      {"x86 block of 4", STD_X86_CALL, {0xE8, 0x00, 0x10, 0x00}, 0, 0, 0, {0xE8, 0x00, 0x10, 0x00}},
      {"delta 2 channels", STD_DELTA, {1, 2, 3, 4}, 2, 0, 0, {0xFF, 0xFD, 0xFD, 0xF9}},
      {"text case", STD_TEXT_CASE, {0x41, 0x02, 0x61, 0x02, 0x02, 0x42}, 0, 0, 0, {0x41, 0x41, 0x02, 0x42}},
      {"audio first byte", STD_AUDIO, {0x10, 0x00}, 1, 0, 0, {0xF0, 0xF0}},
      {"rgb one row", STD_RGB, {1, 2, 3, 1, 2, 3}, 3 + 6, 0, 0, {0xFC, 0xFD, 0xFB, 0xF9, 0xFC, 0xF7}},
  };
  for (const Case& c : cases) {
    Memory m;
    m.run(c.type, c.block, c.r0, c.r1, c.file_pos);
    EXPECT_EQ(m.output(), c.expected) << c.name;
  }
}

// Slot 2 of a bundle with template 0x10: the 4 bits at 124 are 5, the 20
// bits at 100 lose the bundle number.
TEST(StdFilters, Ia64BranchInSlotTwo) {
  Bytes block(22, 0);
  block[0] = 0x10;
  block[124 / 8] = u8(5 << (124 % 8));
  block[100 / 8] = u8(3 << (100 % 8));  // value 3
  Memory m;
  m.run(STD_IA64, block, 0, 0, 0x20);  // bundle number 2
  EXPECT_EQ(m.bytes[100 / 8], u8(1 << (100 % 8)));
  Bytes skipped = block;
  skipped[0] = 0x14;  // mask 0
  m.run(STD_IA64, skipped, 0, 0, 0x20);
  EXPECT_EQ(m.output(), skipped);
}

// Hostile parameters: channel counts that would overflow the index, an RGB
// width below 3 or a negative red position, blocks at the size limits. The
// filters stay inside the memory (the sanitizers watch) and report an
// output that lies inside it.
TEST(StdFilters, HostileParametersStayInsideTheMemory) {
  Bytes block(1000, 7);
  for (u32 channels : {0u, 0x7FFFFFFFu, 0x80000000u, 0xFFFFFFFFu, 1001u}) {
    Memory m;
    m.run(STD_DELTA, block, channels);
    EXPECT_EQ(load32(&m.bytes[GLOBAL_ADDR + G_OUTPUT_ADDR]), 1000u);
    m.run(STD_AUDIO, block, channels);
    EXPECT_EQ(load32(&m.bytes[GLOBAL_ADDR + G_OUTPUT_ADDR]), 1000u);
  }
  // A count above the block gives what the block size gives.
  Memory a, b;
  a.run(STD_DELTA, block, 5000);
  b.run(STD_DELTA, block, 1000);
  EXPECT_EQ(a.output(), b.output());

  for (auto [width, red] : {std::pair<u32, u32>{0, 0}, {2, 0}, {0x80000001, 0}, {0xFFFFFFFF, 0}, {9, 0xFFFFFFFF}}) {
    Memory m;
    m.run(STD_RGB, block, width, red);
    EXPECT_EQ(m.output(), Bytes(1000, 0xCC)) << width << " " << red;  // skipped, output area as it was
  }
  Memory m;
  m.run(STD_RGB, block, 0x7FFFFFFF, 2);  // a width past the block: no row above
  Bytes big(STD_OUTPUT_AREA_LIMIT - 1, 0x55);
  for (u32 type = 1; type <= 8; type++) m.run(type, big, 3, 1, 0xFFFFFFF0);
  Bytes text(STD_OUTPUT_AREA_LIMIT - 1, 2);  // escapes to the very end
  m.run(STD_TEXT_CASE, text);
  EXPECT_EQ(m.output().size(), text.size() / 2 + 1);
}

TEST(StdFilters, BlocksAtTheLimitAreLeftAlone) {
  Memory m;
  Bytes big(STD_IN_PLACE_LIMIT, 0xE8);
  m.run(STD_X86_CALL, big);
  EXPECT_EQ(m.output(), big);
  Bytes text(STD_OUTPUT_AREA_LIMIT, 2);
  m.run(STD_TEXT_CASE, text);
  EXPECT_EQ(load32(&m.bytes[GLOBAL_ADDR + G_BLOCK_SIZE]), STD_OUTPUT_AREA_LIMIT);  // not set
}

}  // namespace
