// SHA-1 with the SHA extensions. Built with -msha -msse4.1; run only when the
// CPU has SHA, SSSE3 and SSE4.1. The four message registers hold W[t..t+3]
// with W[t] in the top lane; after the last rounds they hold W[64..79],
// which is what the in-place transform stores back.
#include <immintrin.h>

#include "crypt/variants.h"

// Rounds 4g..4g+3. e_now carries E into these rounds; e_next receives the
// state that the next group derives its E from.
template <int g>
static inline __attribute__((always_inline)) void rounds4(__m128i& abcd, __m128i& e_now, __m128i& e_next,
                                                          __m128i (&m)[4]) {
  if (g == 0)
    e_now = _mm_add_epi32(e_now, m[0]);
  else
    e_now = _mm_sha1nexte_epu32(e_now, m[g % 4]);
  e_next = abcd;
  if (g >= 3 && g <= 18) m[(g + 1) % 4] = _mm_sha1msg2_epu32(m[(g + 1) % 4], m[g % 4]);
  abcd = _mm_sha1rnds4_epu32(abcd, e_now, g / 5);
  if (g >= 1 && g <= 16) m[(g + 3) % 4] = _mm_sha1msg1_epu32(m[(g + 3) % 4], m[g % 4]);
  if (g >= 2 && g <= 17) m[(g + 2) % 4] = _mm_xor_si128(m[(g + 2) % 4], m[g % 4]);
}

void sha1_blocks_shani(u32 state[5], u8* blocks, size_t count, bool store_schedule) {
  const __m128i byte_swap = _mm_set_epi64x(0x0001020304050607, 0x08090a0b0c0d0e0f);
  __m128i abcd = _mm_shuffle_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(state)), 0x1B);
  __m128i e = _mm_set_epi32(int(state[4]), 0, 0, 0);

  for (; count; count--, blocks += 64) {
    __m128i* block = reinterpret_cast<__m128i*>(blocks);
    const __m128i abcd_start = abcd, e_start = e;
    __m128i m[4];
    for (int i = 0; i < 4; i++) m[i] = _mm_shuffle_epi8(_mm_loadu_si128(block + i), byte_swap);

    __m128i e0 = e, e1;
    rounds4<0>(abcd, e0, e1, m), rounds4<1>(abcd, e1, e0, m), rounds4<2>(abcd, e0, e1, m);
    rounds4<3>(abcd, e1, e0, m), rounds4<4>(abcd, e0, e1, m), rounds4<5>(abcd, e1, e0, m);
    rounds4<6>(abcd, e0, e1, m), rounds4<7>(abcd, e1, e0, m), rounds4<8>(abcd, e0, e1, m);
    rounds4<9>(abcd, e1, e0, m), rounds4<10>(abcd, e0, e1, m), rounds4<11>(abcd, e1, e0, m);
    rounds4<12>(abcd, e0, e1, m), rounds4<13>(abcd, e1, e0, m), rounds4<14>(abcd, e0, e1, m);
    rounds4<15>(abcd, e1, e0, m), rounds4<16>(abcd, e0, e1, m), rounds4<17>(abcd, e1, e0, m);
    rounds4<18>(abcd, e0, e1, m), rounds4<19>(abcd, e1, e0, m);

    e = _mm_sha1nexte_epu32(e0, e_start);
    abcd = _mm_add_epi32(abcd, abcd_start);
    if (store_schedule)
      for (int i = 0; i < 4; i++) _mm_storeu_si128(block + i, _mm_shuffle_epi32(m[i], 0x1B));
  }

  _mm_storeu_si128(reinterpret_cast<__m128i*>(state), _mm_shuffle_epi32(abcd, 0x1B));
  state[4] = u32(_mm_extract_epi32(e, 3));
}
