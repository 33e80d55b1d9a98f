// Heap memory and the growable array used by buffers whose size comes from input.
#pragma once

#include <string.h>

#include "platform/base.h"
#include "platform/error_state.h"

// Null on failure; callers that need the memory report "Not enough memory".
void* mem_alloc(size_t size);
void* mem_realloc(void* pointer, size_t size);
void* mem_alloc_zeroed(size_t size);
// Zero-filled pages straight from the system, for large buffers of which a
// run may touch little (the decoder's window): only touched pages cost.
void* mem_alloc_pages(size_t size);
void mem_free_pages(void* pages, size_t size);  // accepts null
void mem_free(void* pointer);                   // accepts null

// Overwrites memory that held a secret; the compiler may not drop it.
void secure_zero(void* data, size_t size);

// A growable array of plain values. Growth: capacity + capacity / 4 + 32, or
// the needed size when that is more. A failed allocation is fatal (exit 8).
template <class T>
class GrowArray {
 public:
  GrowArray() = default;
  explicit GrowArray(size_t size) { resize(size); }
  ~GrowArray() { mem_free(data_); }
  GrowArray(const GrowArray&) = delete;
  GrowArray& operator=(const GrowArray&) = delete;

  T* data() { return data_; }
  const T* data() const { return data_; }
  size_t size() const { return size_; }
  T& operator[](size_t i) { return data_[i]; }
  const T& operator[](size_t i) const { return data_[i]; }

  void resize(size_t size) {
    reserve(size);
    size_ = size;
  }
  // resize for sizes that come from input: false, and nothing changed, when
  // the memory cannot be had.
  bool try_resize(size_t size) {
    if (size > capacity_) {
      if (size > SIZE_MAX / sizeof(T)) return false;
      T* grown = static_cast<T*>(mem_realloc(data_, size * sizeof(T)));
      if (!grown) return false;
      data_ = grown;
      capacity_ = size;
    }
    size_ = size;
    return true;
  }
  void grow(size_t count) { resize(size_ + count); }
  void push(const T& value) {
    grow(1);
    data_[size_ - 1] = value;
  }
  void append(const T* values, size_t count) {
    size_t at = size_;
    grow(count);
    if (count) memcpy(data_ + at, values, count * sizeof(T));
  }
  void clear() { size_ = 0; }
  // Frees the memory too.
  void reset() {
    mem_free(data_);
    data_ = nullptr;
    size_ = capacity_ = 0;
  }

 private:
  void reserve(size_t needed);
  T* data_ = nullptr;
  size_t size_ = 0;
  size_t capacity_ = 0;
};

template <class T>
void GrowArray<T>::reserve(size_t needed) {
  if (needed <= capacity_) return;
  size_t capacity = capacity_ + capacity_ / 4 + 32;
  if (capacity < needed) capacity = needed;
  if (capacity > SIZE_MAX / sizeof(T)) report_out_of_memory();
  T* grown = static_cast<T*>(mem_realloc(data_, capacity * sizeof(T)));
  if (!grown) report_out_of_memory();
  data_ = grown;
  capacity_ = capacity;
}

using ByteArray = GrowArray<u8>;
using WideArray = GrowArray<wchar>;
