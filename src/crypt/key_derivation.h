// The key and IV of AES-128 derived from a password and salt by iterated SHA-1.
#pragma once

#include "crypt/aes.h"

// Keys and starts the cipher (for encryption when encrypt is set), or leaves
// it untouched for an empty password or skip. salt is 8 bytes or null.
// sha_on_copy is set for method versions 36 and later; without it the
// password's own bytes take part in the hashing as the format prescribes.
// The last four derivations are cached by password, salt and switch.
void derive_key(Cipher& cipher, const char* password, const u8* salt, bool sha_on_copy, bool skip, bool encrypt);
// Forgets every cached key (zeroed).
void clear_key_cache();
// How many derivations hashed rather than came from the cache, for tests.
u32 key_derivation_count();
