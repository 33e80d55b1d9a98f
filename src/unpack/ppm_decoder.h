// The decoding side of PPMd blocks: the block header and the characters of
// the block, through the shared model and the range decoder.
#pragma once

#include "platform/base.h"
#include "unpack/bit_input.h"
#include "unpack/ppm_model.h"
#include "unpack/range_decoder.h"

class PpmDecoder {
 public:
  // Reads a block header at the input's (byte-aligned) position and starts
  // the range decoder. A header with the reset flag starts a new model; one
  // without continues the present model. escape changes when the header
  // brings one. False when no model can decode the block. A heap that cannot
  // be allocated is the fatal out-of-memory report.
  bool start_block(PackedInput& in, u32& escape);
  // The next character, or -1 when the stream is damaged.
  int decode_char(PackedInput& in);

 private:
  ppm::Model model_;
  ppm::RangeDecoder range_;
};
