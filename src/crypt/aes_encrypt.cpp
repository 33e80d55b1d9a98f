/*
 * Encrypts AES-128 CBC for the archive writer. build_round_tables derives forward tables from the
 * shared sbox, building aes_tables first if needed. aes_encrypt_cbc_portable chains blocks through
 * encrypt_words, and encrypt_cbc sends whole blocks to an implementation picked on its first call
 * by CPU features. The round keys come from cipher_start with direction 0, so they are the plain
 * expansion.
 */
#include "crypt/aes_encrypt.h"

#include <string.h>

#include "crypt/variants.h"
#include "platform/memory.h"

static inline u32 rotl(u32 x, int n) { return (x << n) | (x >> (32 - n)); }
static inline u32 load_le32(const u8* p) { return p[0] | u32(p[1]) << 8 | u32(p[2]) << 16 | u32(p[3]) << 24; }
static inline void store_le32(u8* p, u32 x) { p[0] = u8(x), p[1] = u8(x >> 8), p[2] = u8(x >> 16), p[3] = u8(x >> 24); }
// Doubles x in the field, reducing by 0x1B when the top bit was set; 0x80 gives 0x1B.
static inline u32 times2(u32 x) { return ((x << 1) ^ (x & 0x80 ? 0x1B : 0)) & 0xFF; }

// Forward round tables: sbox[x] times (02, 01, 01, 03) as a little-endian
// column word, table k rotated by 8k bits for the byte of row k.
static u32 round_tables[4][256];

static void build_round_tables() {
  if (!aes_tables.sbox[0]) build_aes_tables();
  for (u32 x = 0; x < 256; x++) {
    // Byte rows hold 2s, s, s and 3s: the first MixColumns column applied to the S-box output.
    u32 s = aes_tables.sbox[x], column = times2(s) | s << 8 | s << 16 | (times2(s) ^ s) << 24;
    for (int k = 0; k < 4; k++) round_tables[k][x] = k ? rotl(column, 8 * k) : column;
  }
}

// ShiftRows takes row r of output column c from input column c + r.
static void encrypt_words(const u32 k[44], const u8* in, u8* out) {
  const u32(&t)[4][256] = round_tables;
  u32 s0 = load_le32(in) ^ k[0], s1 = load_le32(in + 4) ^ k[1];
  u32 s2 = load_le32(in + 8) ^ k[2], s3 = load_le32(in + 12) ^ k[3];
  // Rounds 1 to 9 include MixColumns through the tables; the tenth is done apart without it.
  for (int r = 1; r < 10; r++) {
    const u32* rk = k + 4 * r;
    u32 t0 = t[0][s0 & 0xFF] ^ t[1][(s1 >> 8) & 0xFF] ^ t[2][(s2 >> 16) & 0xFF] ^ t[3][s3 >> 24] ^ rk[0];
    u32 t1 = t[0][s1 & 0xFF] ^ t[1][(s2 >> 8) & 0xFF] ^ t[2][(s3 >> 16) & 0xFF] ^ t[3][s0 >> 24] ^ rk[1];
    u32 t2 = t[0][s2 & 0xFF] ^ t[1][(s3 >> 8) & 0xFF] ^ t[2][(s0 >> 16) & 0xFF] ^ t[3][s1 >> 24] ^ rk[2];
    u32 t3 = t[0][s3 & 0xFF] ^ t[1][(s0 >> 8) & 0xFF] ^ t[2][(s1 >> 16) & 0xFF] ^ t[3][s2 >> 24] ^ rk[3];
    s0 = t0, s1 = t1, s2 = t2, s3 = t3;
  }
  const u8* sbox = aes_tables.sbox;
  auto last = [&](u32 a, u32 b, u32 c, u32 d) {
    return sbox[a & 0xFF] | u32(sbox[(b >> 8) & 0xFF]) << 8 | u32(sbox[(c >> 16) & 0xFF]) << 16 |
           u32(sbox[d >> 24]) << 24;
  };
  // The final SubBytes and ShiftRows use the plain sbox, then key 10 (words 40 to 43).
  store_le32(out, last(s0, s1, s2, s3) ^ k[40]);
  store_le32(out + 4, last(s1, s2, s3, s0) ^ k[41]);
  store_le32(out + 8, last(s2, s3, s0, s1) ^ k[42]);
  store_le32(out + 12, last(s3, s0, s1, s2) ^ k[43]);
}

void aes_encrypt_cbc_portable(const u8 round_keys[11][16], u8 chain[16], const u8* in, size_t count, u8* out) {
  // The tables are built lazily; a zero entry 1 means they are not built yet.
  if (!round_tables[0][1]) build_round_tables();
  u32 k[44];
  for (int i = 0; i < 44; i++) k[i] = load_le32(round_keys[0] + 4 * i);
  u8 block[16];
  memcpy(block, chain, 16);
  for (; count; count--, in += 16, out += 16) {
    // Each plaintext block is XORed into the previous ciphertext, or the IV at first, before
    // encrypting; in is fully read before out is written, so they may be the same.
    for (int i = 0; i < 16; i++) block[i] ^= in[i];
    encrypt_words(k, block, block);
    memcpy(out, block, 16);
  }
  // The last ciphertext stays in chain so that the next call continues the same stream.
  memcpy(chain, block, 16);
  secure_zero(k, sizeof k);
  secure_zero(block, sizeof block);
}

using CbcFunction = void (*)(const u8[11][16], u8*, const u8*, size_t, u8*);

static void choose_and_run(const u8 round_keys[11][16], u8* chain, const u8* in, size_t count, u8* out);
// encrypt_blocks points at choose_and_run until the first call replaces it.
static CbcFunction encrypt_blocks = choose_and_run;

static void choose_and_run(const u8 round_keys[11][16], u8* chain, const u8* in, size_t count, u8* out) {
  encrypt_blocks = cpu_has(AES_AESNI_NEEDS) ? aes_encrypt_cbc_aesni : aes_encrypt_cbc_portable;
  encrypt_blocks(round_keys, chain, in, count, out);
}

int encrypt_cbc(Cipher& cipher, const u8* in, int length, u8* out) {
  if (!in || length <= 0) return 0;
  // Length 20 gives one block and a return of 16, leaving the last 4 bytes as they are.
  size_t blocks = size_t(length) / 16;
  if (blocks) encrypt_blocks(cipher.round_keys, cipher.chain, in, blocks, out);
  return int(blocks * 16);
}
