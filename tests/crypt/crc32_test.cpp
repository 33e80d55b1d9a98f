/*
 * Checks crc32_update, the portable path and the PCLMUL path against standard check values and
 * against bitwise_crc. crc32_update takes and returns the raw register, so callers start from
 * 0xFFFFFFFF and complement the result themselves. Paths run only when cpu_has accepts their mask.
 * Tests that call the path functions directly call build_crc_table first.
 */
#include "crypt/crc32.h"

#include <gtest/gtest.h>
#include <string.h>

#include <vector>

#include "crypt/variants.h"
#include "support/random_bytes.h"

namespace {

// Bit at a time, straight from the polynomial: shares nothing with the code under test.
u32 bitwise_crc(u32 crc, const u8* p, size_t size) {
  while (size--) {
    crc ^= *p++;
    // 0u - (crc & 1) is all ones when the low bit is set and zero otherwise, so the polynomial is
    // XORed in only in that case.
    for (int k = 0; k < 8; k++) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1)));
  }
  return crc;
}

struct Path {
  const char* name;
  u32 (*update)(u32, const u8*, size_t);
  u32 needs;
};

// Wraps crc32_update so it has the exact pointer type that Path requires, since the calls
// elsewhere in this file pass it char pointers.
u32 public_update(u32 crc, const u8* p, size_t size) { return crc32_update(crc, p, size); }

const Path paths[] = {
    {"dispatched", public_update, 0},
    {"portable", crc32_portable, 0},
    {"pclmul", crc32_pclmul, CRC32_PCLMUL_NEEDS},
};

}  // namespace

TEST(Crc32, GivesStandardValuesWithStartAndComplement) {
  struct {
    const char* text;
    u32 crc;
  } cases[] = {
      {"", 0},
      {"a", 0xE8B7BE43},
      {"123456789", 0xCBF43926},
      {"The quick brown fox jumps over the lazy dog", 0x414FA339},
  };
  for (const auto& c : cases) EXPECT_EQ(~crc32_update(0xFFFFFFFF, c.text, strlen(c.text)), c.crc) << c.text;
}

TEST(Crc32, EmptyInputLeavesRegisterUnchanged) {
  for (u32 crc : {0u, 0xFFFFFFFFu, 0x12345678u}) EXPECT_EQ(crc32_update(crc, nullptr, 0), crc);
}

// Up to two lane blocks of the portable path and the tails around them.
TEST(Crc32, EveryPathMatchesBitwiseCrcForAllLengthsAndAlignments) {
  build_crc_table();
  std::vector<u8> data = random_bytes(2100, 1);
  for (const Path& path : paths) {
    if (!cpu_has(path.needs)) continue;
    for (size_t offset = 0; offset < 16; offset++) {
      u32 expected = 0xFFFFFFFF;
      // expected advances by one byte per step, so each size reuses the previous CRC instead of
      // hashing from the start again. Offsets 0 to 15 cover every alignment within 16 bytes.
      for (size_t size = 0; offset + size <= 2000; expected = bitwise_crc(expected, data.data() + offset + size, 1), size++)
        ASSERT_EQ(path.update(0xFFFFFFFF, data.data() + offset, size), expected)
            << path.name << " offset " << offset << " size " << size;
    }
  }
}

TEST(Crc32, EveryPathMatchesBitwiseCrcOnLargeBuffers) {
  build_crc_table();
  std::vector<u8> data = random_bytes((1 << 20) + 77, 2);
  for (size_t offset : {0, 3}) {
    // The start value 0x5A5A5A5A checks that each path carries an arbitrary incoming register, and
    // offset 3 misaligns the buffer of 1 MiB plus 77 bytes.
    u32 expected = bitwise_crc(0x5A5A5A5A, data.data() + offset, data.size() - offset);
    for (const Path& path : paths) {
      if (!cpu_has(path.needs)) continue;
      EXPECT_EQ(path.update(0x5A5A5A5A, data.data() + offset, data.size() - offset), expected) << path.name;
    }
  }
}

TEST(Crc32, PiecesGiveTheSameRegisterAsOneCall) {
  std::vector<u8> data = random_bytes(300, 3);
  for (size_t offset = 0; offset < 16; offset++) {
    const u8* p = data.data() + offset;
    size_t size = data.size() - offset;
    u32 whole = crc32_update(0xFFFFFFFF, p, size);
    // Every split point must give the same register, including 0 and the full length.
    for (size_t split = 0; split <= size; split++)
      ASSERT_EQ(crc32_update(crc32_update(0xFFFFFFFF, p, split), p + split, size - split), whole)
          << "offset " << offset << " split " << split;
  }
}
