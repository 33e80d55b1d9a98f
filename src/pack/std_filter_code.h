// Byte-code that the decoder recognises as one of its standard filters: the
// length and CRC32 of the recognition table, and a first byte that passes
// the XOR check. The decoder never interprets it, so only those three
// properties matter.
#pragma once

#include <cstdint>
#include <vector>

#include "unpack/std_filters.h"

namespace pack {

// The program for a standard filter type (1-7), built once and kept.
const std::vector<uint8_t>& standard_filter_code(StdFilterType type);

}  // namespace pack
