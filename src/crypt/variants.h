// Entry points of the CPU-specific code paths. The public functions choose one
// of them once at run time; tests and benchmarks call them directly to compare
// the paths. An accelerated path may run only when cpu_has() grants its
// *_NEEDS features.
#pragma once

#include "platform/base.h"
#include "platform/cpu_features.h"

// CRC register update, same contract as crc32_update() but the table must be built.
u32 crc32_portable(u32 crc, const u8* data, size_t size);
u32 crc32_pclmul(u32 crc, const u8* data, size_t size);
constexpr u32 CRC32_PCLMUL_NEEDS = CPU_PCLMUL | CPU_SSE41;

// SHA-1 compression of count consecutive 64-byte blocks. With store_schedule
// each block is left holding its message words W[64..79] as native
// little-endian words, as the in-place transform leaves them.
void sha1_blocks_portable(u32 state[5], u8* blocks, size_t count, bool store_schedule);
void sha1_blocks_shani(u32 state[5], u8* blocks, size_t count, bool store_schedule);
constexpr u32 SHA1_SHANI_NEEDS = CPU_SHA | CPU_SSSE3 | CPU_SSE41;

// AES-128 in CBC mode over count whole blocks with the round keys that
// cipher_start() expanded for the direction; chain carries the last
// ciphertext block in and out. out may equal in.
void aes_decrypt_cbc_portable(const u8 round_keys[11][16], u8 chain[16], const u8* in, size_t count, u8* out);
void aes_decrypt_cbc_aesni(const u8 round_keys[11][16], u8 chain[16], const u8* in, size_t count, u8* out);
void aes_encrypt_cbc_portable(const u8 round_keys[11][16], u8 chain[16], const u8* in, size_t count, u8* out);
void aes_encrypt_cbc_aesni(const u8 round_keys[11][16], u8 chain[16], const u8* in, size_t count, u8* out);
constexpr u32 AES_AESNI_NEEDS = CPU_AES;
