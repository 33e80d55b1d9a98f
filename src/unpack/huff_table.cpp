#include "unpack/huff_table.h"

#include <string.h>

u8 HuffTable::no_extra_bits[MAX_SYMBOLS];

void HuffTable::build(const u8* lengths, u32 count, const u8* extra_bits) {
  extra_bits_ = extra_bits ? extra_bits : no_extra_bits;
  u32 length_count[MAX_LENGTH + 1] = {};
  for (u32 i = 0; i < count; i++) length_count[lengths[i] & 0xF]++;
  length_count[0] = 0;  // length 0: the symbol is unused

  u32 next[MAX_LENGTH + 1];
  u32 code = 0;
  limit_[0] = 0;
  first_index_[0] = 0;
  for (u32 length = 1; length <= MAX_LENGTH; length++) {
    // At most 299 * 2^16 before the cap: no overflow in 32 bits.
    code = (code + length_count[length]) * 2;
    u32 limit = code << (MAX_LENGTH - length);
    limit_[length] = limit > 0xFFFF ? 0xFFFF : limit;
    first_index_[length] = first_index_[length - 1] + length_count[length - 1];
    next[length] = first_index_[length];
  }

  memset(symbols_, 0, count * sizeof symbols_[0]);
  for (u32 symbol = 0; symbol < count; symbol++) {
    u32 length = lengths[symbol] & 0xF;
    if (length) symbols_[next[length]++] = u16(symbol);
  }
  symbol_count_ = count;
  build_lookup();
}

u32 HuffTable::walk(u32 v) const {
  v &= 0xFFFE;
  u32 length = 1;
  while (length < MAX_LENGTH && v >= limit_[length]) length++;
  u32 index = first_index_[length] + ((v - limit_[length - 1]) >> (16 - length));
  u32 symbol = symbols_[index < symbol_count_ ? index : 0];
  return symbol << SYMBOL_SHIFT | (length + extra_bits_[symbol]);
}

// The values that walk to length L are those from limit[L - 1] up to
// limit[L] (a capped limit admits all: the peek is at most 65,534 once its
// lowest bit is cleared). For L <= FAST_BITS both limits are multiples of
// 2^(16 - L), so these values are whole prefixes, consecutive over the
// lengths, and each code of length L owns 2^(FAST_BITS - L) of them. Longer
// codes leave their prefixes to the walk.
void HuffTable::build_lookup() {
  constexpr u32 spread = 16 - FAST_BITS;
  u32 prefix = 0;
  for (u32 length = 1; length <= FAST_BITS; length++) {
    u32 end = limit_[length] == 0xFFFF ? 1u << FAST_BITS : limit_[length] >> spread;
    u32 per_code = 1u << (FAST_BITS - length);
    for (u32 index = first_index_[length]; prefix < end; index++) {
      u32 symbol = symbols_[index < symbol_count_ ? index : 0];
      u32 entry = symbol << SYMBOL_SHIFT | (length + extra_bits_[symbol]);
      for (u32 i = 0; i < per_code; i++) fast_[prefix++] = u16(entry);
    }
  }
  for (; prefix < (1u << FAST_BITS); prefix++) fast_[prefix] = 0;
}
