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
  if (!solid) win_pos = flushed_pos_ = 0;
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
    free = 0;  // all passed on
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
  u32 size = full ? WINDOW_SIZE : (win_pos - flushed_pos_) & WINDOW_MASK;
  write_area(flushed_pos_, size);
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
