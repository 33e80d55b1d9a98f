// The key and IV of AES-128 derived from a password and salt by iterated SHA-1.
#pragma once

#include "crypt/aes.h"

// Options of derive_key, combined with |.
// Set for method versions 36 and later; without it the password's own
// bytes take part in the hashing as the format prescribes.
constexpr u32 KEY_SHA_ON_COPY = 1;
// Leaves the cipher untouched (versions before 29 are not decrypted).
constexpr u32 KEY_SKIP = 2;
// Starts the cipher for encryption rather than decryption.
constexpr u32 KEY_ENCRYPT = 4;

// Keys and starts the cipher, or leaves it untouched for an empty password or
// KEY_SKIP. salt is 8 bytes or null; options are KEY_* bits. The last
// four derivations are cached by password, salt and KEY_SHA_ON_COPY.
void derive_key(Cipher& cipher, const char* password, const u8* salt, u32 options);
// Forgets every cached key (zeroed).
void clear_key_cache();
// How many derivations hashed rather than came from the cache, for tests.
u32 key_derivation_count();
