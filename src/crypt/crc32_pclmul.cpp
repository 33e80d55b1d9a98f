// CRC-32 by carry-less multiplication: the data is folded 64 bytes at a time
// into four 128-bit remainders, which are then reduced to the 32-bit register
// by a Barrett reduction. Built with -mpclmul -msse4.1; run only when the CPU
// has both.
#include <immintrin.h>

#include "crypt/variants.h"

// Folding constants for the reflected polynomial: x^n mod P, bit-reflected and
// shifted left by one (the reflected product is one bit short). A 128-bit
// remainder moves forward by d bits when its low half is multiplied by
// x^(d+32) mod P and its high half by x^(d-32) mod P.
static const u64 FOLD_512_LOW = 0x154442bd4;   // x^(512+32)
static const u64 FOLD_512_HIGH = 0x1c6e41596;  // x^(512-32)
static const u64 FOLD_128_LOW = 0x1751997d0;   // x^(128+32)
static const u64 FOLD_128_HIGH = 0x0ccaa009e;  // x^(128-32)
static const u64 FOLD_64 = 0x163cd6124;        // x^64
static const u64 POLY = 0x1db710641;           // P, reflected
static const u64 BARRETT_MU = 0x1f7011641;     // floor(x^64 / P), reflected

static inline __m128i load(const u8* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); }

static inline __m128i fold(__m128i x, __m128i constants) {
  return _mm_xor_si128(_mm_clmulepi64_si128(x, constants, 0x00), _mm_clmulepi64_si128(x, constants, 0x11));
}

u32 crc32_pclmul(u32 crc, const u8* p, size_t size) {
  if (size < 64) return crc32_portable(crc, p, size);

  const __m128i k512 = _mm_set_epi64x(FOLD_512_HIGH, FOLD_512_LOW);
  __m128i x0 = _mm_xor_si128(load(p), _mm_cvtsi32_si128(int(crc)));
  __m128i x1 = load(p + 16), x2 = load(p + 32), x3 = load(p + 48);
  for (p += 64, size -= 64; size >= 64; p += 64, size -= 64) {
    x0 = _mm_xor_si128(fold(x0, k512), load(p));
    x1 = _mm_xor_si128(fold(x1, k512), load(p + 16));
    x2 = _mm_xor_si128(fold(x2, k512), load(p + 32));
    x3 = _mm_xor_si128(fold(x3, k512), load(p + 48));
  }

  const __m128i k128 = _mm_set_epi64x(FOLD_128_HIGH, FOLD_128_LOW);
  __m128i x = _mm_xor_si128(fold(x0, k128), x1);
  x = _mm_xor_si128(fold(x, k128), x2);
  x = _mm_xor_si128(fold(x, k128), x3);
  for (; size >= 16; p += 16, size -= 16) x = _mm_xor_si128(fold(x, k128), load(p));

  // 128 bits to 64, appending the 32 zero bits a CRC implies; then 64 to 32.
  const __m128i low32 = _mm_set_epi32(0, 0, 0, -1);
  x = _mm_xor_si128(_mm_clmulepi64_si128(x, k128, 0x10), _mm_srli_si128(x, 8));
  x = _mm_xor_si128(_mm_clmulepi64_si128(_mm_and_si128(x, low32), _mm_set_epi64x(0, FOLD_64), 0x00),
                    _mm_srli_si128(x, 4));

  const __m128i barrett = _mm_set_epi64x(BARRETT_MU, POLY);
  __m128i q = _mm_clmulepi64_si128(_mm_and_si128(x, low32), barrett, 0x10);
  q = _mm_clmulepi64_si128(_mm_and_si128(q, low32), barrett, 0x00);
  crc = u32(_mm_extract_epi32(_mm_xor_si128(x, q), 1));

  return crc32_portable(crc, p, size);
}
