// What the encoder adds to the decoder's constants of the LZ stream: the
// layout of a table set, the code-length alphabet and the length limits.
#pragma once

#include <cstdint>

#include "unpack/lz_constants.h"

namespace pack {

// A table set sends the lengths of the four coded alphabets in this order.
constexpr int MAIN_LENGTHS_AT = 0;
constexpr int DIST_LENGTHS_AT = MAIN_LENGTHS_AT + lz::MAIN_SYMBOLS;
constexpr int LOW_DIST_LENGTHS_AT = DIST_LENGTHS_AT + lz::DIST_SYMBOLS;
constexpr int REP_LEN_LENGTHS_AT = LOW_DIST_LENGTHS_AT + lz::LOW_DIST_SYMBOLS;
constexpr int TABLE_LENGTHS = lz::TABLE_LENGTHS;

constexpr int MAX_CODE_LENGTH = 15;

// Code-length alphabet: 0..15 are lengths (or deltas), then the run codes.
constexpr int BL_REPEAT_SHORT = 16;  // previous length, 3 + 3 bits times
constexpr int BL_REPEAT_LONG = 17;   // previous length, 11 + 7 bits times
constexpr int BL_ZEROS_SHORT = 18;   // zeros, 3 + 3 bits times
constexpr int BL_ZEROS_LONG = 19;    // zeros, 11 + 7 bits times
constexpr int BIT_LENGTH_SYMBOLS = lz::BIT_LENGTH_SYMBOLS;

// The code-length table's own 4-bit fields: 15 escapes a run of zeros.
constexpr int BL_FIELD_ESCAPE = 15;

// Low-distance symbol 16 reuses the previous low bits for this and the next
// 15 long distances.
constexpr int LOW_DIST_REPEAT = 16;
constexpr int LOW_DIST_REPEAT_SPAN = 16;

// Lengths that can be coded: new matches 3..258 before the far-distance
// adjustment, recent-distance matches 2..257, short matches 2.
constexpr uint32_t MIN_NEW_LENGTH = 3;
constexpr uint32_t MIN_REP_LENGTH = 2;
constexpr uint32_t LENGTH_CODES = lz::length_base[27] + (1u << lz::length_bits[27]);  // 256
constexpr uint32_t MAX_REP_LENGTH = MIN_REP_LENGTH + LENGTH_CODES - 1;
constexpr uint32_t SHORT_MATCH_LENGTH = 2;
constexpr uint32_t MAX_SHORT_DISTANCE = lz::short_base[7] + (1u << lz::short_bits[7]);  // 256
static_assert(MIN_NEW_LENGTH + LENGTH_CODES - 1 + 2 == lz::MAX_MATCH, "two far-distance adjustments at most");

}  // namespace pack
