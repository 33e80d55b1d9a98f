// The decoder's circular output window and its flushing to the sink: what is
// passed on and when, cut at the file's unpacked size, and which blocks go
// through their filters on the way. The LZ steps, and any
// other block type, write at win_pos between begin_run and end_run.
#pragma once

#include "platform/base.h"
#include "unpack/filter_queue.h"
#include "unpack/lz_constants.h"
#include "unpack/streams.h"

class OutputWindow {
 public:
  explicit OutputWindow(UnpackedSink& sink);
  ~OutputWindow();
  OutputWindow(const OutputWindow&) = delete;
  OutputWindow& operator=(const OutputWindow&) = delete;

  // Starts a file of dest_size unpacked bytes. A solid file continues the
  // window where the file before it ended.
  void start_file(bool solid, i64 dest_size);

  // Prepares a run of steps of at most max_step bytes each: wraps win_pos,
  // then flushes when fewer than max_step bytes are free or the window is
  // full, so that one step never overwrites bytes not yet passed on. False
  // once the output has passed dest_size: the file's decoding stops there,
  // unflushed.
  bool begin_run(u32 max_step = lz::MAX_MATCH);
  // Steps that start below this position need no checks: more than
  // max_step bytes stay free ahead, and the step ends at or before the
  // window end, so win_pos needs no masking. 0 when only one step may run.
  u32 fast_limit() const { return fast_limit_; }
  // After the run: one that filled the free room exactly has brought
  // win_pos round to the flushed position, which begin_run alone would take
  // for an empty window.
  void end_run() { full_ = ((win_pos - run_start_) & lz::WINDOW_MASK) == room_; }
  // Passes on what the file left in the window.
  void finish() { flush_window(full_); }

  u8* data() const { return window_; }
  // Where the next byte goes; a step may leave it at or past WINDOW_SIZE
  // (begin_run wraps it).
  u32 win_pos = 0;

 private:
  u32 flushed_pos_ = 0;

 public:
  // Filter records wait here for their blocks; a non-solid file drops them.
  FilterQueue filters{win_pos, flushed_pos_};

 private:
  // Writes the window from flushed_pos_ to win_pos, or all of it when full.
  // A complete filter block goes out as its filters' output, whole; the
  // flush stops before the first pending block that is not complete.
  void flush_window(bool full);
  void write_area(u32 from, u32 count);
  // Passes data on, cut at dest_size; written_size_ counts it all.
  void write_data(const u8* data, u32 count);

  UnpackedSink& sink_;
  u8* window_;
  bool full_ = false;
  u32 run_start_ = 0;
  u32 room_ = 0;  // free bytes at run_start_: WINDOW_SIZE when nothing waits
  u32 fast_limit_ = 0;
  i64 dest_size_ = 0;
  i64 written_size_ = 0;
};
