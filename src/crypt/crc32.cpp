#include "crypt/crc32.h"

#include <string.h>

#include "crypt/variants.h"

u32 crc_table[256];

// slice_tables[k][b] is the register after byte b followed by k zero bytes, so
// sixteen bytes advance the register with sixteen independent look-ups.
// slice_tables[0] is crc_table.
static u32 slice_tables[16][256];

void build_crc_table() {
  if (crc_table[1]) return;
  u32(&t)[16][256] = slice_tables;
  for (u32 i = 0; i < 256; i++) {
    u32 x = i;
    for (int k = 0; k < 8; k++) x = (x & 1) ? (x >> 1) ^ 0xEDB88320u : x >> 1;
    t[0][i] = x;
  }
  for (int k = 1; k < 16; k++)
    for (int i = 0; i < 256; i++) t[k][i] = (t[k - 1][i] >> 8) ^ t[0][t[k - 1][i] & 0xFF];
  // Last, because a non-zero crc_table[1] tells that every table is ready.
  memcpy(crc_table, t[0], sizeof crc_table);
}

static inline u32 load_le32(const u8* p) { return p[0] | u32(p[1]) << 8 | u32(p[2]) << 16 | u32(p[3]) << 24; }

u32 crc32_portable(u32 crc, const u8* p, size_t size) {
  const u32(&t)[16][256] = slice_tables;
  for (; size >= 16; size -= 16, p += 16) {
    u32 b = load_le32(p + 4), c = load_le32(p + 8), d = load_le32(p + 12);
    // The last twelve bytes do not depend on the register: their sum is kept
    // apart (the empty asm stops the compiler from merging it back) so that
    // the chain from one register value to the next stays short.
    u32 rest = t[11][b & 0xFF] ^ t[10][(b >> 8) & 0xFF] ^ t[9][(b >> 16) & 0xFF] ^ t[8][b >> 24] ^  //
               t[7][c & 0xFF] ^ t[6][(c >> 8) & 0xFF] ^ t[5][(c >> 16) & 0xFF] ^ t[4][c >> 24] ^    //
               t[3][d & 0xFF] ^ t[2][(d >> 8) & 0xFF] ^ t[1][(d >> 16) & 0xFF] ^ t[0][d >> 24];
    __asm__("" : "+r"(rest));
    u32 a = load_le32(p) ^ crc;
    crc = rest ^ ((t[15][a & 0xFF] ^ t[14][(a >> 8) & 0xFF]) ^ (t[13][(a >> 16) & 0xFF] ^ t[12][a >> 24]));
  }
  while (size--) crc = t[0][(crc ^ *p++) & 0xFF] ^ (crc >> 8);
  return crc;
}

using CrcFunction = u32 (*)(u32, const u8*, size_t);

static u32 choose_and_run(u32 crc, const u8* data, size_t size);
static CrcFunction crc_function = choose_and_run;

static u32 choose_and_run(u32 crc, const u8* data, size_t size) {
  crc_function = cpu_has(CRC32_PCLMUL_NEEDS) ? crc32_pclmul : crc32_portable;
  return crc_function(crc, data, size);
}

u32 crc32_update(u32 crc, const void* data, size_t size) {
  if (!crc_table[1]) build_crc_table();
  return crc_function(crc, static_cast<const u8*>(data), size);
}
