// The filters a stream has defined and the records waiting for their blocks:
// reading a record, queueing it, and running it (with the records chained on
// its output) once the window flush reaches its complete block.
#pragma once

#include "platform/base.h"
#include "platform/memory.h"
#include "unpack/bit_input.h"
#include "unpack/filter_vm.h"

// One pending block and the run that will filter it.
struct FilterRecord {
  u32 block_start = 0;  // window position
  u32 block_length = 0;
  u32 exec_count = 0;
  // Set when the block lies a full window cycle ahead: the next flush skips it.
  bool next_window = false;
  VmProgram* program = nullptr;  // the filter's, shared
  u32 init[7] = {};              // R0-R6
  ByteArray global_data;         // 64 fixed bytes, then the record's data
  ByteArray static_data;         // the program's, when it has any
};

// A filter run's result, inside the machine's memory.
struct FilterOutput {
  const u8* data;
  u32 size;
};

class FilterQueue {
 public:
  // Records wait for their blocks at most this many at a time, holding at
  // most this many bytes of data between them; a record past either bound
  // fails like a damaged one. A stream that filters each 4 KB of a 4 MB
  // window needs 1,024; each record may carry up to 72 KB.
  static constexpr u32 MAX_PENDING_RECORDS = 8192;
  static constexpr u32 MAX_PENDING_BYTES = 16u << 20;

  // Reads the window positions that block starts are relative to.
  FilterQueue(const u32& win_pos, const u32& flushed_pos) : win_pos_(win_pos), flushed_pos_(flushed_pos) {}
  ~FilterQueue();
  FilterQueue(const FilterQueue&) = delete;
  FilterQueue& operator=(const FilterQueue&) = delete;

  // Reads a record's framing and body from the LZ stream (after symbol 257)
  // and adds it. False when the input failed or the record was rejected.
  bool read_lz_record(PackedInput& input);
  // Adds the record with first byte first_byte and the given body: its
  // filter (new ones with their program) and its block. A rejected record
  // changes nothing but a drop of all filters it asked for first.
  bool add_filter(u8 first_byte, const u8* body, u32 length);
  // Forgets all filters and pending records.
  void drop_filters();

  u32 slot_count() const { return u32(slots_.size()); }
  // Null for an empty slot.
  FilterRecord* slot(u32 i) { return slots_[i]; }
  // The block of slot i is not complete: this flush stops there, and the
  // next one must not take it or any later one for a next-window block.
  void defer_from(u32 i);
  // Runs the record in slot i on its block, which starts at window position
  // start, and then each record chained to it, advancing i to the last one
  // run; all of them leave the queue. file_pos is the block's position in
  // the file.
  FilterOutput run_block(u32& i, const u8* window, i64 file_pos);

 private:
  VmOutput execute_record(FilterRecord& record, i64 file_pos);
  void free_slot(u32 i);
  void place(FilterRecord* record);

  const u32& win_pos_;
  const u32& flushed_pos_;
  FilterVM* vm_ = nullptr;  // made with the first record
  GrowArray<VmProgram*> filters_;
  GrowArray<u32> block_lengths_;  // remembered per filter
  GrowArray<FilterRecord*> slots_;
  u32 last_filter_ = 0;
  u32 pending_records_ = 0;
  u64 pending_bytes_ = 0;
  ByteArray body_;  // a record being read from the stream
};
