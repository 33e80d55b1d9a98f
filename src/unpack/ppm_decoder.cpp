/*
 * Reads a PPMd block header and then decodes characters through the shared model. Header bytes are
 * taken as plain bytes, and only then is the range decoder started. For each character, the model
 * drives a DecodingCoder: begin or binary_hit reads a count, hits compares it with cumulative
 * bounds, and consume and normalize move the decoder on.
 */
#include "unpack/ppm_decoder.h"

#include "platform/error_state.h"
#include "unpack/ppm_format.h"

using namespace ppm;

namespace {

// The decoder's side of the model's coder: it reads a count and tells which
// symbol's interval holds it.
struct DecodingCoder {
  RangeDecoder& range;
  PackedInput& in;
  u32 count = 0;

  bool begin(u32 scale) {
    count = range.get_count(scale);
    return count < scale;
  }
  bool binary_hit(u32, u32 probability) {
    count = range.get_count_shift(BINARY_SCALE_BITS);
    return count < probability;
  }
  bool hits(u32, u32 cumulative) const { return count < cumulative; }
  void consume(Interval interval) { range.consume(interval.lo, interval.hi); }
  void normalize() { range.normalize(in); }
};

}  // namespace

bool PpmDecoder::start_block(PackedInput& in, u32& escape) {
  u32 flags = in.read_byte();
  bool reset = flags & FLAG_RESET;
  u32 mb = 0;
  if (reset) {
    // The stored byte is one less than the heap's megabytes, which is why mb + 1 is passed below.
    mb = in.read_byte();
  } else if (!model_.has_heap()) {
    return false;
  }
  if (flags & FLAG_ESCAPE) escape = in.read_byte();
  range_.start(in);
  if (reset) {
    u32 order = order_of_code(flags & ORDER_MASK);
    // Order code 0 maps to order 1, which stops the model and rejects the block.
    if (order == 1) {
      model_.stop();
      return false;
    }
    if (!model_.start(order, mb + 1)) report_out_of_memory();
  }
  return model_.ready();
}

int PpmDecoder::decode_char(PackedInput& in) {
  DecodingCoder coder{range_, in};
  return model_.code_char(coder);
}
