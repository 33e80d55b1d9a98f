// Turns the items of one table block into symbols and extra bits.
#pragma once

#include <cstddef>
#include <cstdint>

#include "pack/bit_writer.h"
#include "pack/code_set.h"
#include "pack/lz_item.h"

namespace pack {

// How a new match with a long distance (slot above 9) sends its low 4 bits:
// low-distance symbols 0..15, the repeat symbol 16, or LOW_IMPLIED when an
// earlier 16 covers it. The value is ignored for every other item.
constexpr uint8_t LOW_IMPLIED = 17;

// Chooses the low-distance codes of a block, given the decoder's
// prev_low_dist at its start; leaves prev_low as it is after the block. A
// repeat is used only when all 16 distances it covers lie in the block, so
// none is pending when a new table set (which cancels it) or a file follows.
void plan_low_distance_codes(const LzItem* items, size_t count, uint32_t& prev_low, uint8_t* low_codes);

// Adds the symbols of the items to counts.
void count_items(const LzItem* items, size_t count, const uint8_t* low_codes, SymbolCounts& counts);

// The symbols of a whole block under one table set: plans its low-distance
// codes as above and counts them with the symbol 256 that ends the block.
SymbolCounts count_block(const LzItem* items, size_t count, uint32_t& prev_low, uint8_t* low_codes);

// Writes the items; every symbol they use must have a code.
void write_items(BitWriter& out, const LzItem* items, size_t count, const uint8_t* low_codes, const CodeSet& codes);

}  // namespace pack
