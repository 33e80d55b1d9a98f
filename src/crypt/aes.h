// AES-128 in CBC mode (FIPS 197). The stub only decrypts; the encryption
// direction for the archive writer is in aes_encrypt.h.
#pragma once

#include "platform/base.h"

struct Cipher {
  i32 direction = 1;           // 1 decrypt, 0 encrypt
  u8 chain[16] = {};           // the IV after start, then the last ciphertext block
  u8 round_keys[11][16] = {};  // for decryption, keys 1-9 in InvMixColumns form
  u8 key[16] = {};
  u8 iv[16] = {};
  Cipher();   // builds the tables on first use
  ~Cipher();  // wipes the key material
};

// Process-wide tables, built once by build_aes_tables().
struct AesTables {
  u8 sbox[256];  // sbox[0] is 0x63 once built
  u8 inv_sbox[256];
  u8 rcon[30];
  u32 inv_round_tables[4][256];  // inv_sbox[x] times (0E, 09, 0D, 0B), in the four byte rotations
  u32 inv_mix_tables[4][256];    // the same products for x itself
};
extern AesTables aes_tables;

void build_aes_tables();
// Sets the direction, resets the chain to iv and expands key (16 bytes) into
// the round keys the direction needs. key and iv may be the cipher's own.
void cipher_start(Cipher& cipher, int direction, const u8* key, const u8* iv);
// One block, without chaining. The cipher must be started for decryption.
void decrypt_block(const Cipher& cipher, const u8* in, u8* out);
// Decrypts the whole 16-byte blocks of length bytes and returns their size;
// trailing bytes are left as they are. 0 when in is null or length <= 0.
// The chain carries over, so a stream may come in pieces. out may equal in.
int decrypt_cbc(Cipher& cipher, const u8* in, int length, u8* out);
inline int decrypt_in_place(Cipher& cipher, u8* buffer, int length) {
  return decrypt_cbc(cipher, buffer, length, buffer);
}
