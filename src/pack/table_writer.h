// Sends the code lengths of a table set: the LZ block flag, the delta flag,
// the bit-length table and the 404 lengths coded with it.
#pragma once

#include <cstdint>

#include "pack/bit_writer.h"

namespace pack {

// Writes a table set for `lengths`, sent as deltas from `previous` (the
// decoder's old_lengths) when that is shorter than sending them whole. The
// writer must be at a byte boundary, where the decoder looks for the set.
void write_table_set(BitWriter& out, const uint8_t* lengths, const uint8_t* previous);

// Bits write_table_set would write.
uint32_t table_set_bits(const uint8_t* lengths, const uint8_t* previous);

}  // namespace pack
