// The PPMd model's heap: 12-byte units handed out in 38 size classes, with a
// text area growing up from the bottom. When a request fails the model
// restarts, and the stream carries no sign of it, so every decision here (which
// block, at which offset, when a request fails) is part of the format: the
// encoder and the decoder share this code.
#pragma once

#include "platform/base.h"

namespace ppm {

constexpr u32 UNIT_SIZE = 12;
constexpr u32 SIZE_CLASSES = 38;
constexpr u32 MAX_UNITS = 128;

class UnitAllocator {
 public:
  UnitAllocator() = default;
  ~UnitAllocator() { stop_heap(); }
  UnitAllocator(const UnitAllocator&) = delete;
  UnitAllocator& operator=(const UnitAllocator&) = delete;

  // A heap of mb megabytes; one of that size is kept. False when the memory
  // cannot be had (the caller reports it).
  bool start_heap(u32 mb);
  void stop_heap();
  bool has_heap() const { return heap_size_ != 0; }
  // Forgets every block; the bytes stay as they are.
  void init_heap();

  // Each returns a heap offset, 0 when no block can be found.
  u32 alloc_context();
  u32 alloc_units(u32 n);
  // A block for n + 1 units holding the first n units of p; p is freed when it moves.
  u32 expand_units(u32 p, u32 n);
  u32 shrink_units(u32 p, u32 old_n, u32 new_n);
  void free_units(u32 p, u32 n) { insert(p, index_of_units(n)); }

  u8* base() const { return heap_; }
  // Offsets: the text area lies below units_floor; heap_end ends the units.
  u32 text_ptr = 0;
  u32 units_floor = 0;
  u32 heap_end = 0;

 private:
  static u32 index_of_units(u32 n);
  void insert(u32 p, u32 index);
  u32 remove(u32 index);
  u32 alloc_slow(u32 index);
  void split(u32 p, u32 old_index, u32 new_index);
  // Merges neighbouring free blocks and sorts them into the lists again.
  void glue();

  u8* heap_ = nullptr;
  u32 heap_size_ = 0;
  u32 allocated_ = 0;
  u32 units_start_ = 0;
  u32 lo_unit_ = 0;
  u32 hi_unit_ = 0;
  u8 glue_countdown_ = 0;
  u32 free_list_[SIZE_CLASSES] = {};
};

}  // namespace ppm
