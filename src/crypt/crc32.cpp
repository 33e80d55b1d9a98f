#include "crypt/crc32.h"

#include <string.h>

#include "crypt/variants.h"

u32 crc_table[256];

// slice_tables[k][b] is the register after byte b followed by k zero bytes, so
// sixteen bytes advance the register with sixteen independent look-ups.
// slice_tables[0] is crc_table.
static u32 slice_tables[16][256];

// Long inputs run as three interleaved chains over adjacent lanes,
// so the table look-ups of one chain overlap the latency of the others.
static const size_t LANE = 256;
// lane_shift[k][b]: the register holding byte b in its byte k, advanced over
// LANE zero bytes. The CRC is linear, so a lane's register joins the next
// lane's through this shift.
static u32 lane_shift[4][256];

static u32 advance_over_zeros(u32 crc, size_t count) {
  while (count--) crc = (crc >> 8) ^ slice_tables[0][crc & 0xFF];
  return crc;
}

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
  // By linearity each entry is the sum of the shifted single bits it holds.
  for (int k = 0; k < 4; k++)
    for (u32 b = 1; b < 256; b++)
      lane_shift[k][b] = (b & (b - 1)) ? lane_shift[k][b & (b - 1)] ^ lane_shift[k][b & (0 - b)]
                                       : advance_over_zeros(b << (8 * k), LANE);
  // Last, because a non-zero crc_table[1] tells that every table is ready.
  memcpy(crc_table, t[0], sizeof crc_table);
}

static inline u32 load_le32(const u8* p) { return p[0] | u32(p[1]) << 8 | u32(p[2]) << 16 | u32(p[3]) << 24; }

static inline u32 shift_over_lane(u32 crc) {
  return lane_shift[0][crc & 0xFF] ^ lane_shift[1][(crc >> 8) & 0xFF] ^ lane_shift[2][(crc >> 16) & 0xFF] ^
         lane_shift[3][crc >> 24];
}

static inline u32 slice8(u32 crc, const u8* p) {
  const u32(&t)[16][256] = slice_tables;
  u32 a = load_le32(p) ^ crc, b = load_le32(p + 4);
  return (t[7][a & 0xFF] ^ t[6][(a >> 8) & 0xFF] ^ t[5][(a >> 16) & 0xFF] ^ t[4][a >> 24]) ^
         (t[3][b & 0xFF] ^ t[2][(b >> 8) & 0xFF] ^ t[1][(b >> 16) & 0xFF] ^ t[0][b >> 24]);
}

u32 crc32_portable(u32 crc, const u8* p, size_t size) {
  const u32(&t)[16][256] = slice_tables;
  for (; size >= 3 * LANE; size -= 3 * LANE, p += 3 * LANE) {
    u32 a = crc, b = 0, c = 0;
    for (size_t i = 0; i < LANE; i += 8) {
      a = slice8(a, p + i);
      b = slice8(b, p + LANE + i);
      c = slice8(c, p + 2 * LANE + i);
    }
    crc = shift_over_lane(shift_over_lane(a) ^ b) ^ c;
  }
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
