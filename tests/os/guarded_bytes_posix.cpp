/*
 * Maps two pages and makes the second PROT_NONE, then copies the bytes to end on the first page's
 * last byte. Reading past them then traps. Data over one page or any failure leaves data_ null,
 * while a made mapping is still unmapped.
 */
#include <string.h>
#include <sys/mman.h>
#include <unistd.h>

#include "guarded_bytes.h"

GuardedBytes::GuardedBytes(const void* data, size_t size) {
  page_size_ = size_t(sysconf(_SC_PAGESIZE));
  if (size > page_size_) return;
  void* pages = mmap(nullptr, 2 * page_size_, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (pages == MAP_FAILED) return;
  pages_ = static_cast<char*>(pages);
  if (mprotect(pages_ + page_size_, page_size_, PROT_NONE) != 0) return;
  char* start = pages_ + page_size_ - size;
  memcpy(start, data, size);
  data_ = start;
}

GuardedBytes::~GuardedBytes() {
  if (pages_) munmap(pages_, 2 * page_size_);
}
