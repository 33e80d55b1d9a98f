#include "unpack/bit_input.h"

#include "platform/memory.h"

PackedInput::PackedInput(PackedSource& source) : source_(source) {
  // Stale bytes are part of what a truncated stream decodes to: start from zeros.
  buffer_ = static_cast<u8*>(mem_alloc_zeroed(BUFFER_SIZE + PADDING));
  if (!buffer_) report_out_of_memory();
  bits.data = buffer_;
  restart();
}

PackedInput::~PackedInput() { mem_free(buffer_); }

void PackedInput::restart() {
  bits.cursor = 0;
  input_top = 0;
  read_border = 0;
}

bool PackedInput::refill() {
  i32 position = bits.byte_position();
  i32 available = input_top - position;
  if (available < 0) return false;
  // Moving only past the middle keeps the copies rare.
  if (position > BUFFER_SIZE / 2) {
    if (available > 0) memmove(buffer_, buffer_ + position, size_t(available));
    bits.cursor &= 7;
    input_top = available;
  }
  // A multiple of 16 keeps the block cipher's requests aligned.
  u32 request = u32(BUFFER_SIZE - input_top) & ~15u;
  i32 count = source_.read_packed(buffer_ + input_top, request);
  if (count > 0) input_top += count;
  read_border = input_top - READ_MARGIN;
  return count != -1;
}
