// The characters of a PPMd block and the escape codes among them: a new
// block, the end of the file, a filter record and two kinds of match.
#include "platform/memory.h"
#include "unpack/decompressor.h"
#include "unpack/match_copy.h"
#include "unpack/ppm_format.h"

using namespace ppm;

// PPMd matches leave the LZ distances alone.
bool Decompressor::decode_ppm_run(u32 fast_limit) {
  u8* const window = output_.data();
  u32 pos = output_.win_pos;
  bool more = true;
  do {
    int c = ppm_.decode_char(input_);
    if (c < 0) {
      more = false;
      break;
    }
    if (u32(c) != ppm_escape_) {
      window[pos++] = u8(c);
      continue;
    }
    int code = ppm_.decode_char(input_);
    if (code == ESCAPE_NEW_BLOCK) {
      output_.win_pos = pos;
      return read_tables();
    }
    if (code == ESCAPE_END_OF_FILE || code < 0) {
      more = false;
      break;
    }
    if (code == ESCAPE_FILTER) {
      output_.win_pos = pos;
      return read_ppm_filter_record();
    }
    if (code == ESCAPE_MATCH) {
      // Three distance characters, high first, then the length.
      u32 value = 0;
      int c = 0;
      for (int i = 0; i < 4 && c >= 0; i++) {
        c = ppm_.decode_char(input_);
        value = (value << 8) | u32(c & 0xFF);
      }
      if (c < 0) {
        more = false;
        break;
      }
      u32 distance = (value >> 8) + MATCH_MIN_DISTANCE, length = (value & 0xFF) + MATCH_MIN_LENGTH;
      pos = lz::copy_match(window, pos, length, distance);
    } else if (code == ESCAPE_RUN) {
      int length = ppm_.decode_char(input_);
      if (length < 0) {
        more = false;
        break;
      }
      pos = lz::copy_match(window, pos, u32(length) + RUN_MIN_LENGTH, 1);
    } else {
      window[pos++] = u8(ppm_escape_);
    }
  } while (pos < fast_limit && input_.bits.byte_position() <= input_.read_border);
  output_.win_pos = pos;
  return more;
}

// The record's framing through decode_char: a first byte F, a body length
// from F's low 3 bits (with one or two more characters for the long forms)
// and the body.
bool Decompressor::read_ppm_filter_record() {
  int first = ppm_.decode_char(input_);
  if (first < 0) return false;
  u32 length = (u32(first) & 7) + 1;
  if (length == 7) {
    int next = ppm_.decode_char(input_);
    if (next < 0) return false;
    length = u32(next) + 7;
  } else if (length == 8) {
    int high = ppm_.decode_char(input_);
    int low = high < 0 ? -1 : ppm_.decode_char(input_);
    if (low < 0) return false;
    length = (u32(high) << 8) | u32(low);
  }
  GrowArray<u8> body(length);
  for (u32 i = 0; i < length; i++) {
    int c = ppm_.decode_char(input_);
    if (c < 0) return false;
    body[i] = u8(c);
  }
  return output_.filters.add_filter(u8(first), body.data(), length);
}
