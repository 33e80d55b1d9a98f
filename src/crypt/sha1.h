// SHA-1 (FIPS 180-1) as key derivation uses it. Two traits differ from a
// textbook SHA-1 and shape derived keys, so they are kept exactly:
// - unless on_copy is set, whole blocks that sha1_update takes straight from
//   the caller's data are transformed in place and left holding their message
//   schedule, so the caller's data changes;
// - the digest is the five state words H0..H4, not 20 bytes.
#pragma once

#include "platform/base.h"

struct Sha1Context {
  u32 state[5];
  u64 bit_count;  // message length so far, in bits
  u8 buffer[64];  // bytes of an incomplete block
};

void sha1_init(Sha1Context& context);
// Appends size bytes of data. Without on_copy, data may be changed (see above).
void sha1_update(Sha1Context& context, u8* data, size_t size, bool on_copy);
// Pads the message, writes H0..H4 to digest and wipes the context, which needs
// sha1_init() before further use. The padding is the context's own, so
// on_copy cannot change the result here.
void sha1_final(Sha1Context& context, u32 digest[5], bool on_copy);
// Compresses one 64-byte block into state. Without on_copy the block is left
// holding W[64..79] as native little-endian words.
void sha1_transform(u32 state[5], u8 block[64], bool on_copy);
