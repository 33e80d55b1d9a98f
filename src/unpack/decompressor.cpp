#include "unpack/decompressor.h"

#include <string.h>

#include "archive/format.h"
#include "platform/memory.h"
#include "unpack/match_copy.h"

using namespace lz;

Decompressor::Decompressor(PackedSource& source, UnpackedSink& sink) : sink_(sink), input_(source) {
  window_ = static_cast<u8*>(mem_alloc(WINDOW_SIZE + WINDOW_SLACK));
  if (!window_) report_out_of_memory();
  // Matches may reach before the first byte written: make them read zeros.
  memset(window_, 0, WINDOW_SIZE + WINDOW_SLACK);
  reset_for_file(false);
}

Decompressor::~Decompressor() { mem_free(window_); }

void Decompressor::reset_for_file(bool solid) {
  if (!solid) {
    tables_read_ = false;
    match_ = MatchState{};
    memset(old_lengths_, 0, sizeof old_lengths_);
    win_pos_ = flushed_pos_ = 0;
    ppm_escape_ = 2;
  }
  input_.restart();
  written_size_ = 0;
}

void Decompressor::decode_file(int method_version, bool solid, i64 dest_size) {
  if (method_version != zep::UNPACK_VERSION && method_version != zep::UNPACK_VERSION_SHA_COPY) return;
  reset_for_file(solid);
  dest_size_ = dest_size;
  if (!input_.refill()) return;
  if ((!solid || !tables_read_) && !read_tables()) return;
  decode_blocks();
}

// The flush test keeps MAX_MATCH bytes free ahead of win_pos_, so one step
// never overwrites bytes not yet passed on. Between these checks,
// decode_lz_run decodes as long as it can prove they would change nothing:
// the input is inside its margin, win_pos_ needs no masking, and more than
// MAX_MATCH bytes stay free.
void Decompressor::decode_blocks() {
  bool window_full = false;
  for (;;) {
    win_pos_ &= WINDOW_MASK;
    if (input_.bits.byte_position() > input_.read_border && !input_.refill()) break;
    u32 free = (flushed_pos_ - win_pos_) & WINDOW_MASK;
    if ((free != 0 && free < MAX_MATCH) || window_full) {
      flush_window(window_full);
      window_full = false;
      if (written_size_ > dest_size_) return;
      free = (flushed_pos_ - win_pos_) & WINDOW_MASK;
    }
    if (block_mode_ == BlockMode::ppm) break;  // PPMd blocks are not decoded yet

    u32 start = win_pos_;
    u32 room = free == 0 ? WINDOW_SIZE : free;
    u32 fast_limit = 0;
    if (room > MAX_MATCH) {
      fast_limit = start + room - MAX_MATCH;
      if (fast_limit > WINDOW_SIZE - MAX_MATCH + 1) fast_limit = WINDOW_SIZE - MAX_MATCH + 1;
    }
    if (!decode_lz_run(fast_limit)) break;
    // A match that fills the free room exactly brings win_pos_ round to
    // flushed_pos_, which the flush test alone would take for an empty
    // window: flush it as full instead of losing it.
    window_full = ((win_pos_ - start) & WINDOW_MASK) == room;
  }
  flush_window(window_full);
}

void Decompressor::flush_window(bool full) {
  u32 size = full ? WINDOW_SIZE : (win_pos_ - flushed_pos_) & WINDOW_MASK;
  write_area(flushed_pos_, size);
  flushed_pos_ = win_pos_ & WINDOW_MASK;
}

// A range that wraps at the window end goes out in two writes.
void Decompressor::write_area(u32 from, u32 count) {
  if (from + count > WINDOW_SIZE) {
    write_data(window_ + from, WINDOW_SIZE - from);
    write_data(window_, from + count - WINDOW_SIZE);
  } else if (count) {
    write_data(window_ + from, count);
  }
}

void Decompressor::write_data(const u8* data, u32 count) {
  if (written_size_ < dest_size_) {
    i64 left = dest_size_ - written_size_;
    sink_.write_unpacked(data, left < count ? u32(left) : count);
  }
  written_size_ += count;
}
