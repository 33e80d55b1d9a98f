/*
 * Checks the AES-128 cipher against published test vectors and checks that the portable and AES-NI
 * CBC paths agree. cipher_start prepares each Cipher, with direction 0 for encrypting and 1 for
 * decrypting. After that, decrypt_cbc, encrypt_cbc or decrypt_in_place run on it and carry the CBC
 * state between calls in cipher.chain. The path functions take round keys and a separate chain
 * buffer, and a path runs only when cpu_has accepts its needs mask. A machine without AES-NI
 * therefore checks only the portable path.
 */
#include "crypt/aes.h"

#include <gtest/gtest.h>
#include <string.h>

#include <new>
#include <random>
#include <string>
#include <vector>

#include "crypt/aes_encrypt.h"
#include "crypt/variants.h"
#include "support/random_bytes.h"

namespace {

// Reads two hex digits per byte and stops when fewer than two characters remain, so an odd
// trailing digit is dropped.
std::vector<u8> bytes(const char* hex) {
  std::vector<u8> out;
  for (; hex[0] && hex[1]; hex += 2) out.push_back(u8(std::stoi(std::string(hex, 2), nullptr, 16)));
  return out;
}

using CbcFunction = void (*)(const u8[11][16], u8*, const u8*, size_t, u8*);
// One CBC implementation. It takes the 11 round keys, a 16-byte chain that it updates, the input,
// a count of whole blocks rather than bytes, and the output. needs is the CPU feature mask that
// cpu_has must accept.
struct Path {
  const char* name;
  CbcFunction decrypt, encrypt;
  u32 needs;
};
const Path paths[] = {
    {"portable", aes_decrypt_cbc_portable, aes_encrypt_cbc_portable, 0},
    {"aesni", aes_decrypt_cbc_aesni, aes_encrypt_cbc_aesni, AES_AESNI_NEEDS},
};

// FIPS-197 appendix C.1.
const char* const C1_KEY = "000102030405060708090a0b0c0d0e0f";
const char* const C1_PLAIN = "00112233445566778899aabbccddeeff";
const char* const C1_CIPHER = "69c4e0d86a7b0430d8cdb78070b4c55a";

}  // namespace

// Direction 0 is used, so round_keys[10] is compared with the final key of the forward schedule
// for this key.
TEST(Aes, KeyExpansionMatchesFips197) {
  Cipher cipher;
  cipher_start(cipher, 0, bytes("2b7e151628aed2a6abf7158809cf4f3c").data(), std::vector<u8>(16).data());
  EXPECT_EQ(std::vector<u8>(cipher.round_keys[10], cipher.round_keys[10] + 16),
            bytes("d014f9a8c9ee2589e13f0cc8b6630ca6"));
}

TEST(Aes, DecryptsFips197ExampleOnEveryPath) {
  Cipher cipher;
  std::vector<u8> zero_iv(16), in = bytes(C1_CIPHER), out(16);
  cipher_start(cipher, 1, bytes(C1_KEY).data(), zero_iv.data());
  decrypt_block(cipher, in.data(), out.data());
  EXPECT_EQ(out, bytes(C1_PLAIN));

  // CBC from a zero IV is the plain block cipher for one block.
  EXPECT_EQ(decrypt_cbc(cipher, in.data(), 16, out.data()), 16);
  EXPECT_EQ(out, bytes(C1_PLAIN)) << "dispatched";
  for (const Path& path : paths) {
    if (!cpu_has(path.needs)) continue;
    // Each path gets a fresh zero chain, because the decrypt_cbc call above has already moved
    // cipher.chain on to the ciphertext.
    u8 chain[16] = {};
    path.decrypt(cipher.round_keys, chain, in.data(), 1, out.data());
    EXPECT_EQ(out, bytes(C1_PLAIN)) << path.name;
  }
}

TEST(Aes, DecryptsNistCbcExample) {
  // NIST SP 800-38A, F.2.2 CBC-AES128.Decrypt.
  std::vector<u8> in = bytes(
      "7649abac8119b246cee98e9b12e9197d5086cb9b507219ee95db113a917678b2"
      "73bed6b8e3c1743b7116e69e222295163ff1caa1681fac09120eca307586e1a7");
  std::vector<u8> plain = bytes(
      "6bc1bee22e409f96e93d7e117393172aae2d8a571e03ac9c9eb76fac45af8e51"
      "30c81c46a35ce411e5fbc1191a0a52eff69f2445df4f9b17ad2b417be66c3710");
  Cipher cipher;
  cipher_start(cipher, 1, bytes("2b7e151628aed2a6abf7158809cf4f3c").data(),
               bytes("000102030405060708090a0b0c0d0e0f").data());
  std::vector<u8> out(64);
  EXPECT_EQ(decrypt_cbc(cipher, in.data(), 64, out.data()), 64);
  EXPECT_EQ(out, plain);
  // After four blocks the chain holds the last ciphertext block, which a following call would XOR
  // into its first output block.
  EXPECT_EQ(std::vector<u8>(cipher.chain, cipher.chain + 16), std::vector<u8>(in.end() - 16, in.end()));
}

// Block counts such as 9 and 17 sit just past multiples of four and eight. The first supported
// path's ciphertext becomes the reference, and every later path must match it, decrypt it back,
// and leave the chain equal to the last ciphertext block.
TEST(Aes, PathsAgreeAndRoundTripForEveryBlockCount) {
  std::vector<u8> key = random_bytes(16, 1), iv = random_bytes(16, 2), plain = random_bytes(16 * 40, 3);
  Cipher encryptor, decryptor;
  cipher_start(encryptor, 0, key.data(), iv.data());
  cipher_start(decryptor, 1, key.data(), iv.data());
  for (size_t blocks : {1, 3, 4, 8, 9, 17, 40}) {
    std::vector<u8> reference;
    for (const Path& path : paths) {
      if (!cpu_has(path.needs)) continue;
      std::vector<u8> sealed(16 * blocks), opened(16 * blocks);
      u8 chain[16];
      // The chain is reset to the IV before each encrypt and decrypt, because every call advances
      // it.
      memcpy(chain, iv.data(), 16);
      path.encrypt(encryptor.round_keys, chain, plain.data(), blocks, sealed.data());
      if (reference.empty()) reference = sealed;
      EXPECT_EQ(sealed, reference) << path.name << " " << blocks;
      memcpy(chain, iv.data(), 16);
      path.decrypt(decryptor.round_keys, chain, sealed.data(), blocks, opened.data());
      EXPECT_TRUE(std::equal(opened.begin(), opened.end(), plain.begin())) << path.name << " " << blocks;
      EXPECT_EQ(memcmp(chain, &sealed[16 * blocks - 16], 16), 0) << path.name;
    }
  }
}

TEST(Aes, EncryptsFips197Example) {
  Cipher cipher;
  std::vector<u8> zero_iv(16), out(16);
  cipher_start(cipher, 0, bytes(C1_KEY).data(), zero_iv.data());
  EXPECT_EQ(encrypt_cbc(cipher, bytes(C1_PLAIN).data(), 16, out.data()), 16);
  EXPECT_EQ(out, bytes(C1_CIPHER));
}

// Piece sizes are random multiples of 16 from 0 to 176 bytes, clipped to what is left. A zero-size
// piece must return 0 and leave the chain as it was, or the outputs would differ.
TEST(Aes, PiecesOfWholeBlocksGiveTheSameResultAsOneCall) {
  std::vector<u8> key = random_bytes(16, 4), iv = random_bytes(16, 5), in = random_bytes(16 * 64, 6);
  Cipher whole, pieces;
  cipher_start(whole, 1, key.data(), iv.data());
  cipher_start(pieces, 1, key.data(), iv.data());
  std::vector<u8> expected(in.size()), out(in.size());
  decrypt_cbc(whole, in.data(), int(in.size()), expected.data());
  std::mt19937 random(7);
  for (size_t done = 0; done < in.size();) {
    int n = int(std::min<size_t>(16 * (random() % 12), in.size() - done));
    EXPECT_EQ(decrypt_cbc(pieces, in.data() + done, n, out.data() + done), n);
    done += size_t(n);
  }
  EXPECT_EQ(out, expected);
}

TEST(Aes, ProcessesOnlyWholeBlocks) {
  Cipher cipher;
  std::vector<u8> key = random_bytes(16, 8), in = random_bytes(20, 9), out(20, 0xEE);
  cipher_start(cipher, 1, key.data(), key.data());
  // Only the first 16 of the 20 bytes are processed, and the last 4 output bytes keep the 0xEE
  // fill. Lengths under one block, zero or negative lengths, and a null input all return 0.
  EXPECT_EQ(decrypt_cbc(cipher, in.data(), 20, out.data()), 16);
  EXPECT_EQ(std::vector<u8>(out.begin() + 16, out.end()), std::vector<u8>(4, 0xEE));
  EXPECT_EQ(decrypt_cbc(cipher, in.data(), 15, out.data()), 0);
  EXPECT_EQ(decrypt_cbc(cipher, in.data(), 0, out.data()), 0);
  EXPECT_EQ(decrypt_cbc(cipher, in.data(), -16, out.data()), 0);
  EXPECT_EQ(decrypt_cbc(cipher, nullptr, 16, out.data()), 0);
}

// Decrypting in place must match decrypting into a separate buffer, so no ciphertext block may be
// overwritten before it is used for chaining.
TEST(Aes, InPlaceEqualsSeparateOutput) {
  std::vector<u8> key = random_bytes(16, 10), iv = random_bytes(16, 11), in = random_bytes(16 * 21, 12);
  Cipher a, b;
  cipher_start(a, 1, key.data(), iv.data());
  cipher_start(b, 1, key.data(), iv.data());
  std::vector<u8> separate(in.size()), same = in;
  decrypt_cbc(a, in.data(), int(in.size()), separate.data());
  EXPECT_EQ(decrypt_in_place(b, same.data(), int(same.size())), int(same.size()));
  EXPECT_EQ(same, separate);
}

TEST(Aes, DestructorWipesTheKeyMaterial) {
  // Placement new into a raw buffer lets the test inspect the object's bytes after the explicit
  // destructor call. Every byte must be zero, not only key and iv.
  alignas(Cipher) u8 storage[sizeof(Cipher)];
  Cipher* cipher = new (storage) Cipher;
  std::vector<u8> key = random_bytes(16, 13);
  memcpy(cipher->key, key.data(), 16);
  memcpy(cipher->iv, key.data(), 16);
  cipher_start(*cipher, 1, cipher->key, cipher->iv);
  cipher->~Cipher();
  EXPECT_TRUE(std::all_of(storage, storage + sizeof storage, [](u8 b) { return b == 0; }));
}
