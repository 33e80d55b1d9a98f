// AES-128 CBC encryption for the archive writer; the stub never encrypts, so
// it carries none of this.
#pragma once

#include "crypt/aes.h"

// Encrypts the whole 16-byte blocks of length bytes with a cipher started for
// direction 0 and returns their size; trailing bytes are left as they are.
// 0 when in is null or length <= 0. The chain carries over. out may equal in.
int encrypt_cbc(Cipher& cipher, const u8* in, int length, u8* out);
