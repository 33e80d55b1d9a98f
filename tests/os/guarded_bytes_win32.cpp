/*
 * Copies the bytes to end on the last byte of the one committed page, so reading past them traps.
 * Data over one page or a failed allocation leaves data_ null.
 */
#define WIN32_LEAN_AND_MEAN
#include <string.h>
#include <windows.h>

#include "guarded_bytes.h"

GuardedBytes::GuardedBytes(const void* data, size_t size) {
  SYSTEM_INFO system;
  GetSystemInfo(&system);
  page_size_ = system.dwPageSize;
  if (size > page_size_) return;
  // Only the first page is committed; the second stays reserved and unreadable.
  pages_ = static_cast<char*>(VirtualAlloc(nullptr, 2 * page_size_, MEM_RESERVE, PAGE_NOACCESS));
  if (!pages_ || !VirtualAlloc(pages_, page_size_, MEM_COMMIT, PAGE_READWRITE)) return;
  char* start = pages_ + page_size_ - size;
  memcpy(start, data, size);
  data_ = start;
}

GuardedBytes::~GuardedBytes() {
  // Size 0 with MEM_RELEASE frees the whole reservation, committed page included.
  if (pages_) VirtualFree(pages_, 0, MEM_RELEASE);
}
