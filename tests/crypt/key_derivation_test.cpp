/*
 * Tests derive_key, which fills a Cipher's key and iv from a password and an optional 8-byte salt,
 * and its cache of recent results. standard_derivation rebuilds the expected values as one SHA-1
 * stream. The password becomes 16-bit little-endian wide characters, followed by the salt, and
 * this is repeated for 0x40000 rounds, each with a 3-byte counter. Every 0x4000 rounds one byte of
 * a sampled digest becomes an iv byte, and the final digest gives the key. The fixture clears the
 * cache around each test, and key_derivation_count separates fresh derivations from cache hits.
 */
#include "crypt/key_derivation.h"

#include <gtest/gtest.h>
#include <string.h>

#include <string>
#include <vector>

#include "crypt/aes_encrypt.h"
#include "crypt/sha1.h"
#include "platform/charset.h"

namespace {

const u8 SALT[8] = {1, 2, 3, 4, 5, 6, 7, 8};

// Writes two lowercase hex digits per byte, the same form as the expected strings below.
std::string hex(const u8* bytes, size_t size) {
  std::string text;
  char two[3];
  for (size_t i = 0; i < size; i++) snprintf(two, sizeof two, "%02x", bytes[i]), text += two;
  return text;
}

struct Derived {
  std::string key, iv;
  bool operator==(const Derived& o) const { return key == o.key && iv == o.iv; }
  bool operator!=(const Derived& o) const { return !(*this == o); }
};
std::ostream& operator<<(std::ostream& out, const Derived& d) { return out << d.key << "/" << d.iv; }

// The key and iv come back as hex, so a mismatch prints readably through operator<<.
Derived derive(const std::string& password, const u8* salt, bool sha_on_copy) {
  Cipher cipher;
  derive_key(cipher, password.c_str(), salt, sha_on_copy ? KEY_SHA_ON_COPY : 0);
  return {hex(cipher.key, 16), hex(cipher.iv, 16)};
}

// The derivation read as one message: a standard SHA-1 (our own, on copies)
// over P and the round counters, sampled every 16384 rounds.
Derived standard_derivation(const std::string& password, const u8* salt) {
  wchar wide[128] = {};
  // A limit of 127 keeps at least one zero at the end of wide, and the loop below stops on that
  // zero.
  EXPECT_TRUE(to_wide(password.c_str(), wide, 127));
  std::vector<u8> p;
  // Each wide character is stored low byte first, so "password" gives 16 bytes, or 24 with the
  // salt.
  for (int i = 0; wide[i]; i++) p.push_back(u8(wide[i])), p.push_back(u8(wide[i] >> 8));
  if (salt) p.insert(p.end(), salt, salt + 8);

  Sha1Context context;
  sha1_init(context);
  u8 key[16], iv[16];
  u32 digest[5];
  // Sixteen steps of 0x4000 rounds cover all 0x40000 rounds and fill iv[0] through iv[15].
  for (u32 i = 0; i < 0x40000; i += 0x4000) {
    std::vector<u8> run;
    for (u32 j = i; j < i + 0x4000; j++) {
      run.insert(run.end(), p.begin(), p.end());
      run.insert(run.end(), {u8(j), u8(j >> 8), u8(j >> 16)});
    }
    size_t first = p.size() + 3;  // the sample falls after round i
    sha1_update(context, run.data(), first, true);
    // The sample is finalized on a copy, so the running context continues unchanged.
    Sha1Context sample = context;
    sha1_final(sample, digest, true);
    // Each iv byte is the low byte of the fifth digest word.
    iv[i / 0x4000] = u8(digest[4]);
    sha1_update(context, run.data() + first, run.size() - first, true);
  }
  sha1_final(context, digest, true);
  // Key bytes are taken from the digest words low byte first: key[0..3] from digest[0], and so on
  // up to key[12..15] from digest[3].
  for (int k = 0; k < 16; k++) key[k] = u8(digest[k / 4] >> (8 * (k % 4)));
  return {hex(key, 16), hex(iv, 16)};
}

class KeyDerivation : public ::testing::Test {
 protected:
  void SetUp() override { clear_key_cache(); }
  void TearDown() override { clear_key_cache(); }
};

}  // namespace

TEST_F(KeyDerivation, OnCopyEqualsStandardSha1OverTheSameSequence) {
  struct {
    std::string password;
    const u8* salt;
  } cases[] = {
      {"password", SALT},
      {"password", nullptr},
      {std::string(40, 'x'), SALT},                   // long enough to be rewritten without the switch
      {"p\xC3\xA4ssw\xC3\xB6rd \xE2\x82\xAC", SALT},  // non-ASCII goes through the ANSI code page
  };
  for (const auto& c : cases)
    EXPECT_EQ(derive(c.password, c.salt, true), standard_derivation(c.password, c.salt)) << c.password;
}

// Reference values from an independent model of the derivation (salt 01..08).
TEST_F(KeyDerivation, MatchesReferenceValues) {
  struct {
    std::string password;
    const u8* salt;
    bool sha_on_copy;
    Derived expected;
  } cases[] = {
      {std::string(29, 'a'), SALT, true, {"b5064af42742453f9cb3ca196806d3d4", "98200a44abdc68db337ca28f21dc4bf9"}},
      {std::string(29, 'a'), SALT, false, {"2ebba12916b1f3bd54f4c64c7116f789", "98ef610a3629b7ea454f6e1d280cc5bb"}},
      {"password", SALT, true, {"41a7563217cfc8193f89bdd55afccb02", "e3ae79bb6f8bc28ea66d55b1858dabf1"}},
      {"password", nullptr, true, {"9b64ecb17a232951bb95744bace06808", "35546e4e40bee0d496c6dd6f6837188f"}},
      {std::string(28, 'd'), SALT, false, {"b88df9013df7a956182778e8d0c4d51a", "d7997bfd79e6f5e0d3a6a92b17e9df8e"}},
      {std::string(33, 'c'), nullptr, false, {"a67950fb47e489d8b549c02c65e3162f", "6a112d65ed5f4809cc6c9caf4f0eaa40"}},
      // 128 bytes of input: every round hashes a block of it in place.
      {std::string(60, 'b'), SALT, false, {"e55349ccf36e6c1dc74d98dd0db8f1ab", "5df3a3d4075fa0072a76ab19326b6b7b"}},
  };
  for (const auto& c : cases)
    EXPECT_EQ(derive(c.password, c.salt, c.sha_on_copy), c.expected) << c.password << " " << c.sha_on_copy;
}

// The input length is two bytes per character, plus 8 for a salt. So 28 characters with salt make
// 64 bytes and 29 make 66, while without salt 32 make 64 and 33 make 66.
TEST_F(KeyDerivation, SwitchChangesTheKeyOnlyFrom66BytesOfInput) {
  struct {
    int characters;
    const u8* salt;
    bool differs;
  } cases[] = {
      {28, SALT, false},  // 64 bytes
      {29, SALT, true},   // 66 bytes
      {32, nullptr, false},
      {33, nullptr, true},
  };
  for (const auto& c : cases) {
    std::string password(c.characters, 'k');
    EXPECT_EQ(derive(password, c.salt, true) != derive(password, c.salt, false), c.differs) << c.characters;
  }
}

// Neither the empty password nor KEY_SKIP may change any byte of the Cipher or raise the
// derivation count.
TEST_F(KeyDerivation, EmptyPasswordOrSkipLeavesTheCipherUntouched) {
  Cipher cipher;
  memset(cipher.key, 0xAB, 16);
  memset(cipher.chain, 0xCD, 16);
  u8 before[sizeof(Cipher)];
  memcpy(before, &cipher, sizeof cipher);
  u32 count = key_derivation_count();
  derive_key(cipher, "", SALT, KEY_SHA_ON_COPY);
  derive_key(cipher, "secret", SALT, KEY_SHA_ON_COPY | KEY_SKIP);
  EXPECT_EQ(memcmp(before, &cipher, sizeof cipher), 0);
  EXPECT_EQ(key_derivation_count(), count);
}

// With four distinct passwords the repeat of "one" is a cache hit, giving 4 derivations. With
// five, "one" has been pushed out and is derived again, giving 5 + 1 = 6.
TEST_F(KeyDerivation, CacheServesTheLastFourDerivations) {
  const char* names[] = {"one", "two", "three", "four", "five"};
  for (int distinct : {4, 5}) {
    clear_key_cache();
    u32 start = key_derivation_count();
    Derived first = derive(names[0], SALT, true);
    for (int i = 1; i < distinct; i++) derive(names[i], SALT, true);
    EXPECT_EQ(derive(names[0], SALT, true), first);
    EXPECT_EQ(key_derivation_count() - start, u32(distinct == 4 ? 4 : 6)) << distinct;
  }
}

// A missing salt, a salt differing in one byte, a case change and a shorter password each miss the
// cache, so with the first call they make 5 derivations.
TEST_F(KeyDerivation, CacheKeysOnExactPasswordSaltAndSwitch) {
  const u8 other_salt[8] = {1, 2, 3, 4, 5, 6, 7, 9};
  u32 start = key_derivation_count();
  Derived salted = derive("Secret", SALT, true);
  Derived cases[] = {
      derive("Secret", nullptr, true),
      derive("Secret", other_salt, true),
      derive("secret", SALT, true),
      derive("Secre", SALT, true),
  };
  EXPECT_EQ(key_derivation_count() - start, 5u);
  for (const Derived& d : cases) EXPECT_NE(d, salted);
  derive("Secret", SALT, false);  // same key below 66 bytes, but its own entry
  EXPECT_EQ(key_derivation_count() - start, 6u);
}

TEST_F(KeyDerivation, PasswordTooLongForTheCacheIsDerivedEachTime) {
  std::string password(130, 'L');
  u32 start = key_derivation_count();
  // Both calls count as derivations, and their results must still be equal.
  EXPECT_EQ(derive(password, SALT, true), derive(password, SALT, true));
  EXPECT_EQ(key_derivation_count() - start, 2u);
}

// KEY_ENCRYPT gives direction 0, and without it the direction is 1 with the chain starting equal
// to the iv. 64 bytes sealed with one Cipher and opened in place with the other must give the text
// back.
TEST_F(KeyDerivation, StartsTheCipherForTheRequestedDirection) {
  Cipher encryptor, decryptor;
  derive_key(encryptor, "round trip", SALT, KEY_SHA_ON_COPY | KEY_ENCRYPT);
  derive_key(decryptor, "round trip", SALT, KEY_SHA_ON_COPY);
  EXPECT_EQ(encryptor.direction, 0);
  EXPECT_EQ(decryptor.direction, 1);
  EXPECT_EQ(memcmp(decryptor.chain, decryptor.iv, 16), 0);

  u8 text[64], sealed[64];
  for (int i = 0; i < 64; i++) text[i] = u8(i);
  EXPECT_EQ(encrypt_cbc(encryptor, text, 64, sealed), 64);
  EXPECT_EQ(decrypt_in_place(decryptor, sealed, 64), 64);
  EXPECT_EQ(memcmp(sealed, text, 64), 0);
}
