// The encoder's side of the standard filters: each turns a block into the
// bytes from which the decoder's filter gives the block back.
#pragma once

#include <cstdint>
#include <vector>

#include "unpack/std_filters.h"

namespace pack {

struct FilterParams {
  StdFilterType type = STD_NONE;
  uint32_t r0 = 0;  // delta and audio: channels; RGB: row width in bytes + 3
  uint32_t r1 = 0;  // RGB: position of the first red byte (0-2)
};

// The encoded block for a block at file position file_pos, or an empty
// vector when the filter cannot represent it (then the block goes plain).
// Every result is checked by running the decoder's filter on it.
std::vector<uint8_t> encode_filter_block(const FilterParams& params, const uint8_t* data, uint32_t size,
                                         uint32_t file_pos);

}  // namespace pack
