/*
 * Decrypts AES-128 CBC with tables computed on first use. build_aes_tables fills the process-wide
 * aes_tables. cipher_start expands the key and, for decryption, converts the middle round keys.
 * decrypt_cbc runs whole blocks through an implementation picked on its first call from the CPU's
 * features. cipher_start reads the sbox without building it, so it relies on tables that
 * constructing a Cipher has already built.
 */
#include "crypt/aes.h"

#include <string.h>

#include "crypt/variants.h"
#include "platform/memory.h"

AesTables aes_tables;

static inline u32 rotl(u32 x, int n) { return (x << n) | (x >> (32 - n)); }
static inline u32 rotl8(u32 x, int n) { return ((x << n) | (x >> (8 - n))) & 0xFF; }
static inline u32 load_le32(const u8* p) { return p[0] | u32(p[1]) << 8 | u32(p[2]) << 16 | u32(p[3]) << 24; }
static inline void store_le32(u8* p, u32 x) { p[0] = u8(x), p[1] = u8(x >> 8), p[2] = u8(x >> 16), p[3] = u8(x >> 24); }

void build_aes_tables() {
  AesTables& t = aes_tables;
  // GF(2^8) modulo 0x11B with generator 3: products and inverses by logarithms.
  u8 exp[510], log[256] = {};
  u32 a = 1;
  for (int i = 0; i < 255; i++) {
    // exp is stored twice over, so log[x] + log[y], at most 508, needs no modulo in multiply.
    exp[i] = exp[i + 255] = u8(a);
    log[a] = u8(i);
    // Multiplies a by 3 as a ^ 2a, reduced by 0x11B past the top bit; 0x80 gives 0x80 ^ 0x100 ^
    // 0x11B = 0x9B.
    a ^= (a << 1) ^ (a >= 0x80 ? 0x11B : 0);
  }
  auto multiply = [&](u32 x, u32 y) -> u32 { return x && y ? exp[log[x] + log[y]] : 0; };

  u32 r = 1;
  for (u8& entry : t.rcon) {
    entry = u8(r);
    // Each constant doubles the previous one in the field, reducing by 0x1B; after 0x80 comes
    // 0x1B.
    r = ((r << 1) ^ (r >= 0x80 ? 0x1B : 0)) & 0xFF;
  }

  u8 sbox[256];
  for (u32 x = 0; x < 256; x++) {
    // x * 3^(255 - log x) is 3^255, which is 1, so this is the inverse; 0 is given 0.
    u32 inverse = x ? exp[255 - log[x]] : 0;
    // The affine step XORs four byte rotations and 0x63, so sbox[0] is 0x63.
    sbox[x] = u8(inverse ^ rotl8(inverse, 1) ^ rotl8(inverse, 2) ^ rotl8(inverse, 3) ^ rotl8(inverse, 4) ^ 0x63);
    t.inv_sbox[sbox[x]] = u8(x);
  }

  // Little-endian column words: byte r is row r. Table k serves the byte of
  // row k, so it is table 0 rotated by 8k bits.
  auto inv_mix_column = [&](u32 s) {
    return multiply(s, 14) | multiply(s, 9) << 8 | multiply(s, 13) << 16 | multiply(s, 11) << 24;
  };
  for (u32 x = 0; x < 256; x++) {
    // round joins InvSubBytes with InvMixColumns for a full decryption round; mix is InvMixColumns
    // alone, used to convert round keys.
    u32 round = inv_mix_column(t.inv_sbox[x]), mix = inv_mix_column(x);
    for (int k = 0; k < 4; k++) {
      t.inv_round_tables[k][x] = k ? rotl(round, 8 * k) : round;
      t.inv_mix_tables[k][x] = k ? rotl(mix, 8 * k) : mix;
    }
  }
  // Last, because a non-zero sbox[0] tells that the tables are ready.
  memcpy(t.sbox, sbox, sizeof sbox);
}

Cipher::Cipher() {
  // sbox[0] stays zero until build_aes_tables copies it last.
  if (!aes_tables.sbox[0]) build_aes_tables();
}

// Wipes the whole object, round keys and chain included.
Cipher::~Cipher() { secure_zero(this, sizeof *this); }

void cipher_start(Cipher& cipher, int direction, const u8* key, const u8* iv) {
  const u8* sbox = aes_tables.sbox;
  cipher.direction = direction;
  memcpy(cipher.chain, iv, 16);
  u8* w = cipher.round_keys[0];
  memmove(w, key, 16);
  for (int i = 16; i < 176; i += 4) {
    u8 t[4] = {w[i - 4], w[i - 3], w[i - 2], w[i - 1]};
    // Every fourth word gets RotWord, SubWord and a round constant; i / 16 - 1 runs from 0 to 9
    // over bytes 16 to 160.
    if (i % 16 == 0) {
      u8 first = t[0];
      t[0] = sbox[t[1]] ^ aes_tables.rcon[i / 16 - 1];
      t[1] = sbox[t[2]], t[2] = sbox[t[3]], t[3] = sbox[first];
    }
    for (int j = 0; j < 4; j++) w[i + j] = w[i - 16 + j] ^ t[j];
  }
  if (direction != 1) return;
  // The equivalent inverse cipher wants InvMixColumns of the middle keys.
  const u32(&m)[4][256] = aes_tables.inv_mix_tables;
  // Only keys 1 to 9 (bytes 16 to 159) are converted; the first and last keys are used unchanged
  // by both rounds.
  for (int i = 16; i < 160; i += 4) {
    u32 x = load_le32(w + i);
    store_le32(w + i, m[0][x & 0xFF] ^ m[1][(x >> 8) & 0xFF] ^ m[2][(x >> 16) & 0xFF] ^ m[3][x >> 24]);
  }
}

static void load_round_keys(const u8 round_keys[11][16], u32 k[44]) {
  for (int i = 0; i < 44; i++) k[i] = load_le32(round_keys[0] + 4 * i);
}

// The equivalent inverse cipher of FIPS 197 on little-endian column words.
// InvShiftRows takes row r of output column c from input column c - r.
static inline void decrypt_words(const u32 k[44], const u8* in, u8* out) {
  const u32(&t)[4][256] = aes_tables.inv_round_tables;
  u32 s0 = load_le32(in) ^ k[40], s1 = load_le32(in + 4) ^ k[41];
  u32 s2 = load_le32(in + 8) ^ k[42], s3 = load_le32(in + 12) ^ k[43];
  // Rounds 9 down to 1 use the converted keys, in reverse order of encryption.
  for (int r = 9; r >= 1; r--) {
    const u32* rk = k + 4 * r;
    u32 t0 = t[0][s0 & 0xFF] ^ t[1][(s3 >> 8) & 0xFF] ^ t[2][(s2 >> 16) & 0xFF] ^ t[3][s1 >> 24] ^ rk[0];
    u32 t1 = t[0][s1 & 0xFF] ^ t[1][(s0 >> 8) & 0xFF] ^ t[2][(s3 >> 16) & 0xFF] ^ t[3][s2 >> 24] ^ rk[1];
    u32 t2 = t[0][s2 & 0xFF] ^ t[1][(s1 >> 8) & 0xFF] ^ t[2][(s0 >> 16) & 0xFF] ^ t[3][s3 >> 24] ^ rk[2];
    u32 t3 = t[0][s3 & 0xFF] ^ t[1][(s2 >> 8) & 0xFF] ^ t[2][(s1 >> 16) & 0xFF] ^ t[3][s0 >> 24] ^ rk[3];
    s0 = t0, s1 = t1, s2 = t2, s3 = t3;
  }
  const u8* inv = aes_tables.inv_sbox;
  auto last = [&](u32 a, u32 b, u32 c, u32 d) {
    return inv[a & 0xFF] | u32(inv[(b >> 8) & 0xFF]) << 8 | u32(inv[(c >> 16) & 0xFF]) << 16 | u32(inv[d >> 24]) << 24;
  };
  // The last round has InvShiftRows and InvSubBytes but no InvMixColumns, then XORs key 0.
  store_le32(out, last(s0, s3, s2, s1) ^ k[0]);
  store_le32(out + 4, last(s1, s0, s3, s2) ^ k[1]);
  store_le32(out + 8, last(s2, s1, s0, s3) ^ k[2]);
  store_le32(out + 12, last(s3, s2, s1, s0) ^ k[3]);
}

void decrypt_block(const Cipher& cipher, const u8* in, u8* out) {
  u32 k[44];
  load_round_keys(cipher.round_keys, k);
  decrypt_words(k, in, out);
  // The local copy of the round keys is wiped before returning.
  secure_zero(k, sizeof k);
}

void aes_decrypt_cbc_portable(const u8 round_keys[11][16], u8 chain[16], const u8* in, size_t count, u8* out) {
  u32 k[44];
  load_round_keys(round_keys, k);
  u8 previous[16], block[16];
  memcpy(previous, chain, 16);
  for (; count; count--, in += 16, out += 16) {
    // Keep the ciphertext before out, which may be in, is written.
    memcpy(block, in, 16);
    decrypt_words(k, block, out);
    for (int i = 0; i < 16; i++) out[i] ^= previous[i];
    memcpy(previous, block, 16);
  }
  memcpy(chain, previous, 16);
  secure_zero(k, sizeof k);
}

using CbcFunction = void (*)(const u8[11][16], u8*, const u8*, size_t, u8*);

static void choose_and_run(const u8 round_keys[11][16], u8* chain, const u8* in, size_t count, u8* out);
// decrypt_blocks starts at choose_and_run, which replaces it on the first call, so later calls go
// straight to the chosen implementation.
static CbcFunction decrypt_blocks = choose_and_run;

static void choose_and_run(const u8 round_keys[11][16], u8* chain, const u8* in, size_t count, u8* out) {
  decrypt_blocks = cpu_has(AES_AESNI_NEEDS) ? aes_decrypt_cbc_aesni : aes_decrypt_cbc_portable;
  decrypt_blocks(round_keys, chain, in, count, out);
}

int decrypt_cbc(Cipher& cipher, const u8* in, int length, u8* out) {
  if (!in || length <= 0) return 0;
  // Length 40 gives two blocks and a return of 32, and the last 8 bytes are left untouched.
  size_t blocks = size_t(length) / 16;
  if (blocks) decrypt_blocks(cipher.round_keys, cipher.chain, in, blocks, out);
  return int(blocks * 16);
}
