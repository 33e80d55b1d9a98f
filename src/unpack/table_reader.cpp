// Block headers: the Huffman table set that starts an LZ block, and the
// end-of-block symbol that leads to the next header or ends the file.
#include <string.h>

#include "unpack/decompressor.h"

using namespace lz;

// Input checks before the header (2 bits, then up to 20 * 8 bits of
// code-length table) and before each length code (up to 15 + 7 bits). A table
// set cut short reads a few stale bytes past the valid data, as the stream's
// rules define; the buffer's padding keeps those reads in bounds.
constexpr i32 HEADER_MARGIN = 25;
constexpr i32 LENGTH_CODE_MARGIN = 5;

bool Decompressor::read_tables() {
  PackedInput& input = input_;
  BitReader& in = input.bits;
  if (in.byte_position() > input.input_top - HEADER_MARGIN && !input.refill()) return false;
  in.align_to_byte();
  u32 header = in.peek16();
  if (header & 0x8000) {
    // The top bit belongs to the PPMd block header; tables_read stays as it is.
    block_mode_ = BlockMode::PPM;
    return ppm_.start_block(input, ppm_escape_);
  }
  block_mode_ = BlockMode::LZ;
  match_.prev_low_dist = 0;
  match_.low_dist_repeat = 0;
  // Without the delta bit the new lengths are absolute.
  if (!(header & 0x4000)) memset(old_lengths_, 0, sizeof old_lengths_);
  in.skip_bits(2);

  u8 bit_lengths[BIT_LENGTH_SYMBOLS];
  for (u32 i = 0; i < BIT_LENGTH_SYMBOLS;) {
    u32 length = in.read_bits(4);
    if (length == 15) {
      u32 zeros = in.read_bits(4);
      if (zeros == 0) {
        bit_lengths[i++] = 15;
      } else {
        for (zeros += 2; zeros > 0 && i < BIT_LENGTH_SYMBOLS; zeros--) bit_lengths[i++] = 0;
      }
    } else {
      bit_lengths[i++] = u8(length);
    }
  }
  bit_length_table_.build(bit_lengths, BIT_LENGTH_SYMBOLS);

  u8 lengths[TABLE_LENGTHS];
  if (!read_code_lengths(lengths)) return false;
  tables_read_ = true;
  // Data ran out inside the table set: the old tables stay.
  if (in.byte_position() > input.input_top) return false;
  main_table_.build(lengths, MAIN_SYMBOLS, extra_bits.main);
  dist_table_.build(lengths + MAIN_SYMBOLS, DIST_SYMBOLS, extra_bits.dist);
  low_dist_table_.build(lengths + MAIN_SYMBOLS + DIST_SYMBOLS, LOW_DIST_SYMBOLS);
  rep_len_table_.build(lengths + MAIN_SYMBOLS + DIST_SYMBOLS + LOW_DIST_SYMBOLS, REP_LEN_SYMBOLS, length_bits);
  memcpy(old_lengths_, lengths, sizeof old_lengths_);
  return true;
}

// Codes 0-15 add to the previous set's length (modulo 16), 16/17 repeat the
// length before, 18/19 write zeros; runs stop at the last entry.
bool Decompressor::read_code_lengths(u8* lengths) {
  PackedInput& input = input_;
  BitReader& in = input.bits;
  for (u32 i = 0; i < TABLE_LENGTHS;) {
    if (in.byte_position() > input.input_top - LENGTH_CODE_MARGIN && !input.refill()) return false;
    u32 code = bit_length_table_.decode(in);
    if (code < 16) {
      lengths[i] = u8((code + old_lengths_[i]) & 0xF);
      i++;
      continue;
    }
    u32 count = (code & 1) == 0 ? in.read_bits(3) + 3 : in.read_bits(7) + 11;
    if (code < 18) {
      // Nothing precedes the first length: treat the stream as damaged.
      if (i == 0) return false;
      for (; count > 0 && i < TABLE_LENGTHS; count--, i++) lengths[i] = lengths[i - 1];
    } else {
      for (; count > 0 && i < TABLE_LENGTHS; count--) lengths[i++] = 0;
    }
  }
  return true;
}

bool Decompressor::read_end_of_block() {
  BitReader& in = input_.bits;
  u32 bits = in.peek16();
  if (bits & 0x8000) {
    in.skip_bits(1);
    tables_read_ = false;
    return read_tables();
  }
  // 00: the next solid file keeps these tables; 01: it brings new ones.
  in.skip_bits(2);
  tables_read_ = !(bits & 0x4000);
  return false;
}
