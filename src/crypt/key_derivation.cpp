#include "crypt/key_derivation.h"

#include <string.h>

#include "crypt/sha1.h"
#include "platform/charset.h"
#include "platform/memory.h"

namespace {

constexpr int PASSWORD_UNITS = 128;  // terminator included
constexpr u32 HASH_ROUNDS = 0x40000;

// A run needs only a few keys. A fuzzer meets thousands of salts again and
// again, and each derivation costs milliseconds: there it keeps them all.
#ifdef FUZZING_BUILD_MODE_UNSAFE_FOR_PRODUCTION
constexpr int CACHED_KEYS = 4096;
#else
constexpr int CACHED_KEYS = 4;
#endif

struct KeyCacheEntry {
  u8 key[16];
  u8 iv[16];
  char password[128];
  bool has_salt;
  u8 salt[8];
  bool sha_on_copy;
};

struct KeyCache {
  KeyCacheEntry entries[CACHED_KEYS];
  int next_slot;
};

KeyCache key_cache;
u32 derivations;

bool matches(const KeyCacheEntry& entry, const char* password, const u8* salt, bool sha_on_copy) {
  return strcmp(entry.password, password) == 0 && entry.has_salt == (salt != nullptr) &&
         (!salt || memcmp(entry.salt, salt, 8) == 0) && entry.sha_on_copy == sha_on_copy;
}

void hash_password(const char* password, const u8* salt, bool sha_on_copy, u8 key[16], u8 iv[16]) {
  // Zeroed first so that what the conversion leaves, even on failure, is defined.
  wchar wide[PASSWORD_UNITS] = {};
  to_wide(password, wide, PASSWORD_UNITS - 1);
  wide[PASSWORD_UNITS - 1] = 0;

  u8 input[2 * PASSWORD_UNITS + 8];
  size_t length = 0;
  for (int i = 0; wide[i]; i++) {
    input[length++] = u8(wide[i]);
    input[length++] = u8(wide[i] >> 8);
  }
  if (salt) {
    memcpy(input + length, salt, 8);
    length += 8;
  }

  Sha1Context context, sample;
  u32 digest[5];
  sha1_init(context);
  for (u32 i = 0; i < HASH_ROUNDS; i++) {
    // Without sha_on_copy this may rewrite input, and the next round hashes
    // the rewritten bytes: that is part of the format.
    sha1_update(context, input, length, sha_on_copy);
    u8 counter[3] = {u8(i), u8(i >> 8), u8(i >> 16)};
    sha1_update(context, counter, 3, sha_on_copy);
    if (i % (HASH_ROUNDS / 16) == 0) {
      sample = context;
      sha1_final(sample, digest, sha_on_copy);
      iv[i / (HASH_ROUNDS / 16)] = u8(digest[4]);
    }
  }
  sha1_final(context, digest, sha_on_copy);
  for (int k = 0; k < 4; k++)
    for (int j = 0; j < 4; j++) key[4 * k + j] = u8(digest[k] >> (8 * j));

  secure_zero(wide, sizeof wide);
  secure_zero(input, sizeof input);
  secure_zero(digest, sizeof digest);
}

}  // namespace

void derive_key(Cipher& cipher, const char* password, const u8* salt, u32 options) {
  if (!password || !password[0] || (options & KEY_SKIP)) return;
  bool sha_on_copy = options & KEY_SHA_ON_COPY;
  const KeyCacheEntry* cached = nullptr;
  for (const KeyCacheEntry& entry : key_cache.entries)
    if (matches(entry, password, salt, sha_on_copy)) {
      cached = &entry;
      break;
    }

  if (cached) {
    memcpy(cipher.key, cached->key, 16);
    memcpy(cipher.iv, cached->iv, 16);
  } else {
    hash_password(password, salt, sha_on_copy, cipher.key, cipher.iv);
    derivations++;
    // An entry keeps the password exactly; one too long for it is not cached,
    // so a different password with the same beginning never takes its key.
    size_t length = strlen(password);
    if (length < sizeof key_cache.entries[0].password) {
      KeyCacheEntry& entry = key_cache.entries[key_cache.next_slot];
      secure_zero(&entry, sizeof entry);
      memcpy(entry.password, password, length + 1);
      entry.has_salt = salt != nullptr;
      if (salt) memcpy(entry.salt, salt, 8);
      entry.sha_on_copy = sha_on_copy;
      memcpy(entry.key, cipher.key, 16);
      memcpy(entry.iv, cipher.iv, 16);
      key_cache.next_slot = (key_cache.next_slot + 1) % CACHED_KEYS;
    }
  }
  cipher_start(cipher, (options & KEY_ENCRYPT) ? 0 : 1, cipher.key, cipher.iv);
}

void clear_key_cache() { secure_zero(&key_cache, sizeof key_cache); }

u32 key_derivation_count() { return derivations; }
