// Filter records and programs: arbitrary records go through add_filter (and
// with it vm_prepare), and every record queued runs on a window of known
// bytes as the window flush would run it, chained records included. Nothing
// may crash, hang or touch memory outside the machine (the sanitizers watch),
// and every output must lie inside the machine's memory.
//
// Input: byte 0 and 1-3 set win_pos and flushed_pos (window positions, the
// low bits from the input); then records, each as a first byte, a 16-bit
// body length (little-endian, cut to what is left) and the body.
#include <stdint.h>
#include <stdlib.h>
#include <string.h>

#include "unpack/filter_queue.h"
#include "unpack/lz_constants.h"

namespace {

const u8* window() {
  static u8* bytes = [] {
    u8* w = static_cast<u8*>(malloc(lz::WINDOW_SIZE));
    for (u32 i = 0; i < lz::WINDOW_SIZE; i++) w[i] = u8(i * 7 + (i >> 11));
    return w;
  }();
  return bytes;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 4) return 0;
  u32 win_pos = u32(data[0] | data[1] << 8 | data[2] << 16) << 2 & lz::WINDOW_MASK;
  u32 flushed_pos = (win_pos - u32(data[3]) * 1024) & lz::WINDOW_MASK;
  FilterQueue queue(win_pos, flushed_pos);
  size_t at = 4;
  i64 file_pos = 0;
  while (at + 3 <= size) {
    u8 first = data[at];
    size_t length = data[at + 1] | data[at + 2] << 8;
    at += 3;
    if (length > size - at) length = size - at;
    if (!queue.add_filter(first, data + at, u32(length))) break;
    at += length;
    // Every other record waits, so that some chains form.
    if (first & 1) continue;
    for (u32 i = 0; i < queue.slot_count(); i++) {
      if (!queue.slot(i)) continue;
      FilterOutput out = queue.run_block(i, window(), file_pos);
      if (out.size >= 0x40000) abort();
      file_pos += out.size;
    }
    win_pos = (win_pos + 4096) & lz::WINDOW_MASK;
  }
  return 0;
}
