// Test data that ends exactly where an unreadable page begins, so that
// reading one byte past it crashes instead of passing unnoticed.
#pragma once

#include <stddef.h>

class GuardedBytes {
 public:
  GuardedBytes(const void* data, size_t size);
  ~GuardedBytes();
  GuardedBytes(const GuardedBytes&) = delete;
  GuardedBytes& operator=(const GuardedBytes&) = delete;

  // Null when the pages could not be set up.
  const char* get() const { return data_; }

 private:
  char* pages_ = nullptr;
  size_t page_size_ = 0;
  const char* data_ = nullptr;
};
