#include "crypt/sha1.h"

#include <string.h>

#include "crypt/variants.h"
#include "platform/memory.h"

static inline u32 rol(u32 x, int n) { return (x << n) | (x >> (32 - n)); }
static inline u32 load_be32(const u8* p) { return u32(p[0]) << 24 | u32(p[1]) << 16 | u32(p[2]) << 8 | p[3]; }
static inline void store_le32(u8* p, u32 x) { p[0] = u8(x), p[1] = u8(x >> 8), p[2] = u8(x >> 16), p[3] = u8(x >> 24); }

// The schedule lives in a 16-word ring: word t mod 16 holds W[t], which is
// where the in-place transform of the format leaves it.
#define W(t) ((t) < 16 ? w[t] : (w[(t)&15] = rol(w[((t)-3) & 15] ^ w[((t)-8) & 15] ^ w[((t)-14) & 15] ^ w[(t)&15], 1)))
#define ROUND(a, b, c, d, e, f, k, t) \
  e += rol(a, 5) + (f) + (k) + W(t);  \
  b = rol(b, 30);
#define F1(b, c, d) (d ^ (b & (c ^ d)))
#define F2(b, c, d) (b ^ c ^ d)
#define F3(b, c, d) ((b & c) | (d & (b | c)))
#define FIVE(F, k, t)                        \
  ROUND(a, b, c, d, e, F(b, c, d), k, t)     \
  ROUND(e, a, b, c, d, F(a, b, c), k, t + 1) \
  ROUND(d, e, a, b, c, F(e, a, b), k, t + 2) \
  ROUND(c, d, e, a, b, F(d, e, a), k, t + 3) \
  ROUND(b, c, d, e, a, F(c, d, e), k, t + 4)

void sha1_blocks_portable(u32 state[5], u8* block, size_t count, bool store_schedule) {
  for (; count; count--, block += 64) {
    u32 w[16];
    for (int t = 0; t < 16; t++) w[t] = load_be32(block + 4 * t);
    u32 a = state[0], b = state[1], c = state[2], d = state[3], e = state[4];
    // Five rounds bring the names back to their places, so each stage loops
    // over one group of five: a quarter of the unrolled code, which the stub
    // carries (processors with the SHA extensions take the other path).
    for (int t = 0; t < 20; t += 5) {
      FIVE(F1, 0x5A827999, t)
    }
    for (int t = 20; t < 40; t += 5) {
      FIVE(F2, 0x6ED9EBA1, t)
    }
    for (int t = 40; t < 60; t += 5) {
      FIVE(F3, 0x8F1BBCDC, t)
    }
    for (int t = 60; t < 80; t += 5) {
      FIVE(F2, 0xCA62C1D6, t)
    }
    state[0] += a, state[1] += b, state[2] += c, state[3] += d, state[4] += e;
    if (store_schedule)
      for (int t = 0; t < 16; t++) store_le32(block + 4 * t, w[t]);
  }
}

using BlocksFunction = void (*)(u32*, u8*, size_t, bool);

static void choose_and_run(u32* state, u8* blocks, size_t count, bool store_schedule);
static BlocksFunction sha1_blocks = choose_and_run;

static void choose_and_run(u32* state, u8* blocks, size_t count, bool store_schedule) {
  sha1_blocks = cpu_has(SHA1_SHANI_NEEDS) ? sha1_blocks_shani : sha1_blocks_portable;
  sha1_blocks(state, blocks, count, store_schedule);
}

// Working on a private copy that nobody reads again is the same as not storing
// the schedule, which is how on_copy is honoured.
void sha1_transform(u32 state[5], u8 block[64], bool on_copy) { sha1_blocks(state, block, 1, !on_copy); }

void sha1_init(Sha1Context& context) {
  static const u32 initial[5] = {0x67452301, 0xEFCDAB89, 0x98BADCFE, 0x10325476, 0xC3D2E1F0};
  memcpy(context.state, initial, sizeof initial);
  context.bit_count = 0;
}

void sha1_update(Sha1Context& context, u8* data, size_t size, bool on_copy) {
  size_t used = size_t(context.bit_count >> 3) & 63;
  context.bit_count += u64(size) << 3;
  size_t done = 0;
  if (used + size >= 64) {
    done = 64 - used;
    memcpy(context.buffer + used, data, done);
    // What the transform leaves in the buffer is overwritten before it is read.
    sha1_blocks(context.state, context.buffer, 1, false);
    size_t whole = (size - done) / 64;
    if (whole) sha1_blocks(context.state, data + done, whole, !on_copy);
    done += whole * 64;
    used = 0;
  }
  memcpy(context.buffer + used, data + done, size - done);
}

void sha1_final(Sha1Context& context, u32 digest[5], bool on_copy) {
  u64 bits = context.bit_count;
  size_t used = size_t(bits >> 3) & 63;
  context.buffer[used++] = 0x80;
  if (used > 56) {
    memset(context.buffer + used, 0, 64 - used);
    sha1_blocks(context.state, context.buffer, 1, false);
    used = 0;
  }
  memset(context.buffer + used, 0, 56 - used);
  for (int i = 0; i < 8; i++) context.buffer[56 + i] = u8(bits >> (56 - 8 * i));
  sha1_blocks(context.state, context.buffer, 1, false);
  memcpy(digest, context.state, 5 * sizeof(u32));
  secure_zero(&context, sizeof context);
}
