#include "unpack/output_window.h"

#include <string.h>

#include "platform/memory.h"
#include "unpack/match_copy.h"

using namespace lz;

OutputWindow::OutputWindow(UnpackedSink& sink) : sink_(sink) {
  // Matches may reach before the first byte written: make them read zeros.
  window_ = static_cast<u8*>(mem_alloc_pages(WINDOW_SIZE + WINDOW_SLACK));
  if (!window_) report_out_of_memory();
}

OutputWindow::~OutputWindow() { mem_free_pages(window_, WINDOW_SIZE + WINDOW_SLACK); }

void OutputWindow::start_file(bool solid, i64 dest_size) {
  if (!solid) {
    win_pos = flushed_pos_ = 0;
    filters.drop_filters();
  }
  full_ = false;
  dest_size_ = dest_size;
  written_size_ = 0;
}

bool OutputWindow::begin_run(u32 max_step) {
  win_pos &= WINDOW_MASK;
  u32 free = (flushed_pos_ - win_pos) & WINDOW_MASK;
  if ((free != 0 && free < max_step) || full_) {
    flush_window(full_);
    full_ = false;
    if (written_size_ > dest_size_) return false;
    // 0 when all was passed on; a block still incomplete keeps its bytes.
    free = (flushed_pos_ - win_pos) & WINDOW_MASK;
  }
  run_start_ = win_pos;
  room_ = free == 0 ? WINDOW_SIZE : free;
  fast_limit_ = 0;
  if (room_ > max_step) {
    fast_limit_ = win_pos + room_ - max_step;
    if (fast_limit_ > WINDOW_SIZE - max_step + 1) fast_limit_ = WINDOW_SIZE - max_step + 1;
  }
  return true;
}

void OutputWindow::flush_window(bool full) {
  u32 start = flushed_pos_;
  u32 size = full ? WINDOW_SIZE : (win_pos - start) & WINDOW_MASK;
  for (u32 i = 0; i < filters.slot_count(); i++) {
    FilterRecord* record = filters.slot(i);
    if (!record) continue;
    if (record->next_window) {
      record->next_window = false;
      continue;
    }
    u32 offset = (record->block_start - start) & WINDOW_MASK;
    if (offset >= size) continue;
    write_area(start, offset);
    start = record->block_start;
    size -= offset;
    u32 length = record->block_length;
    if (length > size) {
      filters.defer_from(i);
      flushed_pos_ = start;
      return;
    }
    // The filters' output goes out whole, past dest_size too: the caller
    // counts what was written and finds a file that grew.
    FilterOutput out = filters.run_block(i, window_, written_size_);
    if (out.size) sink_.write_unpacked(out.data, out.size);
    written_size_ += out.size;
    start = (start + length) & WINDOW_MASK;
    size -= length;
  }
  write_area(start, size);
  flushed_pos_ = win_pos & WINDOW_MASK;
}

// A range that wraps at the window end goes out in two writes.
void OutputWindow::write_area(u32 from, u32 count) {
  if (from + count > WINDOW_SIZE) {
    write_data(window_ + from, WINDOW_SIZE - from);
    write_data(window_, from + count - WINDOW_SIZE);
  } else if (count) {
    write_data(window_ + from, count);
  }
}

void OutputWindow::write_data(const u8* data, u32 count) {
  if (written_size_ < dest_size_) {
    i64 left = dest_size_ - written_size_;
    sink_.write_unpacked(data, left < count ? u32(left) : count);
  }
  written_size_ += count;
}
