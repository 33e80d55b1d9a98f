// AES-128 CBC with the AES instructions. Built with -maes; run only
// when the CPU has them. The round keys of cipher_start() are already in the
// form AESDEC wants (the equivalent inverse cipher).
#include <immintrin.h>

#include "crypt/variants.h"

static inline __m128i load(const u8* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); }
static inline void store(u8* p, __m128i x) { _mm_storeu_si128(reinterpret_cast<__m128i*>(p), x); }

// CBC decryption has no chain between blocks, so several are in flight to
// hide the instruction latency; i686 has only eight vector registers.
constexpr int LANES = sizeof(void*) == 8 ? 8 : 4;

void aes_decrypt_cbc_aesni(const u8 round_keys[11][16], u8 chain[16], const u8* in, size_t count, u8* out) {
  __m128i k[11];
  for (int r = 0; r < 11; r++) k[r] = load(round_keys[r]);
  __m128i previous = load(chain);

  for (; count >= LANES; count -= LANES, in += 16 * LANES, out += 16 * LANES) {
    __m128i x[LANES];
    for (int i = 0; i < LANES; i++) x[i] = _mm_xor_si128(load(in + 16 * i), k[10]);
    for (int r = 9; r >= 1; r--)
      for (int i = 0; i < LANES; i++) x[i] = _mm_aesdec_si128(x[i], k[r]);
    // Every ciphertext block is read again before out, which may be in, is written.
    for (int i = 0; i < LANES; i++) {
      __m128i ciphertext = load(in + 16 * i);
      x[i] = _mm_xor_si128(_mm_aesdeclast_si128(x[i], k[0]), previous);
      previous = ciphertext;
    }
    for (int i = 0; i < LANES; i++) store(out + 16 * i, x[i]);
  }
  for (; count; count--, in += 16, out += 16) {
    __m128i ciphertext = load(in), x = _mm_xor_si128(ciphertext, k[10]);
    for (int r = 9; r >= 1; r--) x = _mm_aesdec_si128(x, k[r]);
    store(out, _mm_xor_si128(_mm_aesdeclast_si128(x, k[0]), previous));
    previous = ciphertext;
  }
  store(chain, previous);
}

void aes_encrypt_cbc_aesni(const u8 round_keys[11][16], u8 chain[16], const u8* in, size_t count, u8* out) {
  __m128i k[11];
  for (int r = 0; r < 11; r++) k[r] = load(round_keys[r]);
  __m128i x = load(chain);
  for (; count; count--, in += 16, out += 16) {
    x = _mm_xor_si128(_mm_xor_si128(load(in), x), k[0]);
    for (int r = 1; r < 10; r++) x = _mm_aesenc_si128(x, k[r]);
    x = _mm_aesenclast_si128(x, k[10]);
    store(out, x);
  }
  store(chain, x);
}
