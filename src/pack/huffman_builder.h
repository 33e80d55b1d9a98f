// Length-limited Huffman codes in the canonical order the decoder expects.
#pragma once

#include <cstdint>

namespace pack {

// Optimal code lengths for `count` symbols with the given frequencies, none
// longer than max_length (package-merge). Unused symbols get length 0; a lone
// used symbol gets length 1, so it still has a code. Requires
// count <= 2^max_length and count <= 512.
void build_code_lengths(const uint32_t* freqs, int count, int max_length, uint8_t* lengths);

// Canonical codes for the lengths: shorter codes first, equal lengths in
// symbol order, each code read most significant bit first.
void build_canonical_codes(const uint8_t* lengths, int count, uint16_t* codes);

}  // namespace pack
