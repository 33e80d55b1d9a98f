#include "unpack/ppm_allocator.h"

#include <string.h>

#include "platform/memory.h"

namespace ppm {

namespace {

// Block sizes in units: 1-4 by 1, 6-12 by 2, 15-24 by 3, 28-128 by 4.
struct SizeClasses {
  u8 units[SIZE_CLASSES];
  u8 index[MAX_UNITS];  // by units - 1: the smallest class that holds them
  constexpr SizeClasses() : units(), index() {
    u32 i = 0, value = 1;
    for (u32 step = 1; step <= 4; step++) {
      for (u32 k = 0; k < (step < 4 ? 4u : 26u); k++, value += step) units[i++] = u8(value);
      value += 1;  // the next run starts one step further
    }
    for (u32 n = 1, c = 0; n <= MAX_UNITS; n++) {
      if (units[c] < n) c++;
      index[n - 1] = u8(c);
    }
  }
};
constexpr SizeClasses SIZES;
static_assert(SIZES.units[11] == 24 && SIZES.units[12] == 28 && SIZES.units[37] == 128, "size classes");

constexpr u32 units_of(u32 index) { return SIZES.units[index]; }

// A free block's header while glue runs.
struct __attribute__((may_alias)) GlueNode {
  u16 stamp;
  u16 count;
  u32 next;
  u32 prev;
};
constexpr u16 FREE_STAMP = 0xFFFF;

}  // namespace

u32 UnitAllocator::index_of_units(u32 n) { return SIZES.index[n - 1]; }

bool UnitAllocator::start_heap(u32 mb) {
  u32 size = mb << 20;
  if (heap_ && size == heap_size_) return true;
  stop_heap();
  // One unit past the end: glue looks at the block after the last one, and
  // fresh pages read as zeros there.
  u32 bytes = size / UNIT_SIZE * UNIT_SIZE + UNIT_SIZE;
  heap_ = static_cast<u8*>(mem_alloc_pages(bytes));
  if (!heap_) return false;
  allocated_ = bytes;
  heap_size_ = size;
  heap_end = size / UNIT_SIZE * UNIT_SIZE;
  return true;
}

void UnitAllocator::stop_heap() {
  mem_free_pages(heap_, allocated_);
  heap_ = nullptr;
  heap_size_ = allocated_ = 0;
}

void UnitAllocator::init_heap() {
  memset(free_list_, 0, sizeof free_list_);
  text_ptr = 0;
  u32 units_size = UNIT_SIZE * (heap_size_ / 8 / UNIT_SIZE * 7);
  u32 text_size = heap_size_ - units_size;
  units_start_ = lo_unit_ = units_floor = text_size;
  hi_unit_ = lo_unit_ + units_size;
  glue_countdown_ = 0;
}

void UnitAllocator::insert(u32 p, u32 index) {
  memcpy(heap_ + p, &free_list_[index], 4);
  free_list_[index] = p;
}

u32 UnitAllocator::remove(u32 index) {
  u32 p = free_list_[index];
  memcpy(&free_list_[index], heap_ + p, 4);
  return p;
}

u32 UnitAllocator::alloc_context() {
  if (hi_unit_ != lo_unit_) return hi_unit_ -= UNIT_SIZE;
  if (free_list_[0]) return remove(0);
  return alloc_slow(0);
}

u32 UnitAllocator::alloc_units(u32 n) {
  u32 index = index_of_units(n);
  if (free_list_[index]) return remove(index);
  u32 p = lo_unit_;
  u32 bytes = UNIT_SIZE * units_of(index);
  if (hi_unit_ - lo_unit_ >= bytes) {
    lo_unit_ += bytes;
    return p;
  }
  return alloc_slow(index);
}

u32 UnitAllocator::alloc_slow(u32 index) {
  if (glue_countdown_ == 0) {
    glue_countdown_ = 255;
    glue();
    if (free_list_[index]) return remove(index);
  }
  u32 j = index;
  do {
    if (++j == SIZE_CLASSES) {
      glue_countdown_--;
      // Take the units from the text side, if the text area leaves room.
      u32 bytes = UNIT_SIZE * units_of(index);
      if (units_floor - text_ptr > bytes) {
        units_floor -= bytes;
        units_start_ -= bytes;
        return units_start_;
      }
      return 0;
    }
  } while (!free_list_[j]);
  u32 p = remove(j);
  split(p, j, index);
  return p;
}

// The rest of a block cut down to a smaller class goes back to the lists:
// one block when its size is a class, else the class below and the remainder.
void UnitAllocator::split(u32 p, u32 old_index, u32 new_index) {
  u32 d = units_of(old_index) - units_of(new_index);
  u32 q = p + UNIT_SIZE * units_of(new_index);
  u32 k = index_of_units(d);
  if (units_of(k) != d) {
    k--;
    insert(q, k);
    q += UNIT_SIZE * units_of(k);
    d -= units_of(k);
  }
  insert(q, index_of_units(d));
}

u32 UnitAllocator::expand_units(u32 p, u32 n) {
  u32 i0 = index_of_units(n), i1 = index_of_units(n + 1);
  if (i0 == i1) return p;
  u32 q = alloc_units(n + 1);
  if (q) {
    memcpy(heap_ + q, heap_ + p, UNIT_SIZE * n);
    insert(p, i0);
  }
  return q;
}

u32 UnitAllocator::shrink_units(u32 p, u32 old_n, u32 new_n) {
  u32 i0 = index_of_units(old_n), i1 = index_of_units(new_n);
  if (i0 == i1) return p;
  if (free_list_[i1]) {
    u32 q = remove(i1);
    memcpy(heap_ + q, heap_ + p, UNIT_SIZE * new_n);
    insert(p, i0);
    return q;
  }
  split(p, i0, i1);
  return p;
}

void UnitAllocator::glue() {
  auto node = [this](u32 p) { return reinterpret_cast<GlueNode*>(heap_ + p); };
  // The ring's head is a node of its own outside the heap; HEAD stands for it.
  const u32 HEAD = 0xFFFFFFFF;
  GlueNode head{0, 0, HEAD, HEAD};
  auto at = [&](u32 p) { return p == HEAD ? &head : node(p); };
  auto unlink = [&](u32 p) {
    GlueNode* n = node(p);
    at(n->prev)->next = n->next;
    at(n->next)->prev = n->prev;
  };

  // Memory at lo_unit is unused: make sure it never reads as a free block.
  if (lo_unit_ != hi_unit_) heap_[lo_unit_] = 0;
  for (u32 i = 0; i < SIZE_CLASSES; i++) {
    while (free_list_[i]) {
      u32 p = remove(i);
      GlueNode* n = node(p);
      n->next = head.next;
      n->prev = HEAD;
      at(head.next)->prev = p;
      head.next = p;
      n->stamp = FREE_STAMP;
      n->count = u16(units_of(i));
    }
  }
  for (u32 p = head.next; p != HEAD; p = node(p)->next) {
    GlueNode* n = node(p);
    for (;;) {
      u32 after = p + UNIT_SIZE * n->count;
      GlueNode* a = node(after);
      if (a->stamp != FREE_STAMP || u32(n->count) + a->count >= 0x10000) break;
      unlink(after);
      n->count = u16(n->count + a->count);
    }
  }
  while (head.next != HEAD) {
    u32 p = head.next;
    unlink(p);
    u32 n = node(p)->count;
    for (; n > MAX_UNITS; n -= MAX_UNITS, p += UNIT_SIZE * MAX_UNITS) insert(p, SIZE_CLASSES - 1);
    u32 i = index_of_units(n);
    if (units_of(i) != n) {
      i--;
      u32 k = n - units_of(i);
      insert(p + UNIT_SIZE * (n - k), k - 1);
    }
    insert(p, i);
  }
}

}  // namespace ppm
