/*
 * Checks the SHA-1 routines against the FIPS 180 digests under many splits of the input, and
 * checks the on_copy switch. With on_copy set, the input is left as it was. With it cleared, every
 * whole block hashed where it lies is overwritten with its last sixteen schedule words, W[64..79].
 * hash() runs init, update and final over a string. last_schedule_words() and native_words()
 * rebuild the expected rewritten block. Further tests check that sha1_final zeroes the whole
 * context and that the SHA-extension block routine matches the portable one.
 */
#include "crypt/sha1.h"

#include <gtest/gtest.h>
#include <string.h>

#include <random>
#include <string>
#include <vector>

#include "crypt/variants.h"
#include "support/random_bytes.h"

namespace {

using Digest = std::vector<u32>;

// Feeds the message to one context in calls of at most piece bytes. The default SIZE_MAX makes a
// single call, and an empty message makes none, so only init and final run. For example, 1000
// bytes in pieces of 63 take fifteen calls of 63 and one of 55.
Digest hash(std::string message, bool on_copy, size_t piece = SIZE_MAX) {
  Sha1Context context;
  sha1_init(context);
  u8* p = reinterpret_cast<u8*>(&message[0]);
  for (size_t done = 0; done < message.size();) {
    size_t n = std::min(piece, message.size() - done);
    sha1_update(context, p + done, n, on_copy);
    done += n;
  }
  u32 digest[5];
  sha1_final(context, digest, on_copy);
  return Digest(digest, digest + 5);
}

// W[64..79] of a block, computed the plain way with an 80-word schedule.
std::vector<u32> last_schedule_words(const u8* block) {
  u32 w[80];
  for (int t = 0; t < 16; t++)
    w[t] = u32(block[4 * t]) << 24 | block[4 * t + 1] << 16 | block[4 * t + 2] << 8 | block[4 * t + 3];
  for (int t = 16; t < 80; t++) {
    u32 x = w[t - 3] ^ w[t - 8] ^ w[t - 14] ^ w[t - 16];
    // Rotation left by one, as the SHA-1 schedule requires; x >> 31 is well defined because x is
    // unsigned.
    w[t] = x << 1 | x >> 31;
  }
  return std::vector<u32>(w + 64, w + 80);
}

std::vector<u32> native_words(const u8* p, int count) {
  std::vector<u32> words(count);
  for (int i = 0; i < count; i++)
    words[i] = p[4 * i] | p[4 * i + 1] << 8 | p[4 * i + 2] << 16 | u32(p[4 * i + 3]) << 24;
  return words;
}

}  // namespace

TEST(Sha1, GivesFips180DigestsAsStateWords) {
  EXPECT_EQ(hash("abc", true), (Digest{0xA9993E36, 0x4706816A, 0xBA3E2571, 0x7850C26C, 0x9CD0D89D}));
  EXPECT_EQ(hash("abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq", true),
            (Digest{0x84983E44, 0x1C3BD26E, 0xBAAE4AA1, 0xF95129E5, 0xE54670F1}));
  Digest million_a{0x34AA973C, 0xD4C4DAA4, 0xF61EEB2B, 0xDBAD2731, 0x6534016F};
  // The same million bytes split several ways. Pieces of 1 and 63 leave a part-filled buffer
  // between calls, 64 keeps every call block-aligned, and 1000 is 15 blocks plus 40 bytes.
  for (size_t piece : {size_t(1000000), size_t(1), size_t(63), size_t(64), size_t(1000)})
    EXPECT_EQ(hash(std::string(1000000, 'a'), true, piece), million_a) << "pieces of " << piece;
}

TEST(Sha1, InPlaceHashingGivesTheStandardDigestButRewritesWholeBlocks) {
  std::vector<u8> data = random_bytes(64 * 3 + 10, 7);

  for (bool on_copy : {true, false}) {
    std::vector<u8> bytes = data;
    Sha1Context context;
    sha1_init(context);
    sha1_update(context, bytes.data(), 5, on_copy);  // buffered: never rewritten
    sha1_update(context, bytes.data() + 5, bytes.size() - 5, on_copy);
    u32 digest[5];
    sha1_final(context, digest, on_copy);
    EXPECT_EQ(Digest(digest, digest + 5), hash(std::string(data.begin(), data.end()), true));

    // The first call left 5 bytes buffered, so the second completes the buffer
    // from bytes 5..63 and hashes the blocks at 64 and 128 where they lie.
    if (on_copy) {
      EXPECT_EQ(bytes, data);
      continue;
    }
    EXPECT_TRUE(std::equal(bytes.begin(), bytes.begin() + 64, data.begin()));
    for (size_t at : {64, 128}) EXPECT_EQ(native_words(&bytes[at], 16), last_schedule_words(&data[at])) << at;
    // The last 10 bytes, 192..201, never formed a whole block before sha1_final, and they must be
    // left as they were.
    EXPECT_TRUE(std::equal(bytes.begin() + 192, bytes.end(), data.begin() + 192));
  }
}

TEST(Sha1, TransformOnCopyKeepsTheBlock) {
  u8 block[64], original[64];
  for (int i = 0; i < 64; i++) block[i] = original[i] = u8(i * 7);
  u32 a[5] = {1, 2, 3, 4, 5}, b[5] = {1, 2, 3, 4, 5};
  sha1_transform(a, block, true);
  EXPECT_EQ(memcmp(block, original, 64), 0);
  sha1_transform(b, block, false);
  EXPECT_EQ(Digest(a, a + 5), Digest(b, b + 5));
  // The in-place call must reach the same state as the copying one, and it must leave W[64..79] of
  // the original block in the buffer.
  EXPECT_EQ(native_words(block, 16), last_schedule_words(original));
}

TEST(Sha1, FinalWipesTheContext) {
  Sha1Context context;
  sha1_init(context);
  u8 secret[100];
  memset(secret, 0x5A, sizeof secret);
  sha1_update(context, secret, sizeof secret, true);
  u32 digest[5];
  sha1_final(context, digest, true);
  const u8* bytes = reinterpret_cast<const u8*>(&context);
  EXPECT_TRUE(std::all_of(bytes, bytes + sizeof context, [](u8 b) { return b == 0; }));
}

TEST(Sha1, AcceleratedBlocksMatchPortableIncludingTheStoredSchedule) {
  // Without the CPU extension the accelerated routine cannot run, so the test is skipped rather
  // than failed.
  if (!cpu_has(SHA1_SHANI_NEEDS)) GTEST_SKIP() << "no SHA extensions";
  std::mt19937 random(11);
  for (size_t count : {1, 2, 7}) {
    std::vector<u8> a(64 * count);
    for (u8& b : a) b = u8(random());
    for (bool store : {false, true}) {
      std::vector<u8> b = a, c = a;
      u32 portable[5] = {0x67452301, 0xEFCDAB89, 0x98BADCFE, 0x10325476, 0xC3D2E1F0};
      u32 accelerated[5];
      memcpy(accelerated, portable, sizeof portable);
      // Both routines start from the standard SHA-1 initial state and get the same store flag.
      // With store set, b and c are compared afterwards, so the accelerated path must rewrite the
      // blocks exactly as the portable one does.
      sha1_blocks_portable(portable, b.data(), count, store);
      sha1_blocks_shani(accelerated, c.data(), count, store);
      EXPECT_EQ(Digest(portable, portable + 5), Digest(accelerated, accelerated + 5));
      EXPECT_EQ(b, c) << "count " << count << " store " << store;
    }
  }
}
