// Chooses filters by content. A file's header names regions of known
// layout (the code sections of a PE image, the pixels of a 24-bit BMP or
// binary PPM, the samples of a PCM WAV); anything else is judged chunk by
// chunk (x86 code by the density of plausible calls, fixed-width records by
// the channel count whose deltas are most predictable, text by its capitals).
#pragma once

#include <cstdint>
#include <vector>

#include "pack/filter_transforms.h"

namespace pack {

// File bytes [begin, end) to be filtered in blocks of at most block bytes
// (each block of an image or sound a whole number of rows or frames).
struct FilterRegion {
  uint64_t begin, end;
  uint32_t block;
  FilterParams params;
};

// Regions named by a header at head (with as many bytes as the caller has),
// relative to it.
std::vector<FilterRegion> regions_from_header(const uint8_t* head, size_t size);

// The offset of the first PE header after offset 0 (files packed one after
// another), or size when there is none.
size_t find_pe_header(const uint8_t* data, size_t size);

// A filter worth trying on a chunk outside any region; STD_NONE for none.
FilterParams guess_chunk_filter(const uint8_t* data, uint32_t size);

}  // namespace pack
