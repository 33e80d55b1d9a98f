/*
 * Routes every heap and page allocation through thin wrappers that turn a request for zero bytes
 * into one for a single byte, and replaces the global operator new and delete with them. The
 * throwing forms of new report out of memory instead of throwing, the nothrow forms return null,
 * and every delete form frees through mem_free.
 */
#include "platform/memory.h"

#include <stdlib.h>

#include <new>

#include "platform/os.h"

// Zero becomes one byte, so a null result means failure; the other wrappers keep the same rule.
void* mem_alloc(size_t size) { return malloc(size ? size : 1); }

void* mem_alloc_zeroed(size_t size) { return calloc(size ? size : 1, 1); }

void* mem_realloc(void* pointer, size_t size) { return realloc(pointer, size ? size : 1); }

void mem_free(void* pointer) { free(pointer); }

void* mem_alloc_pages(size_t size) { return os::alloc_pages(size ? size : 1); }

void mem_free_pages(void* pages, size_t size) { os::free_pages(pages, size ? size : 1); }

void secure_zero(void* data, size_t size) {
  volatile u8* p = static_cast<volatile u8*>(data);
  while (size--) *p++ = 0;
}

// The core never throws: a failed allocation by new is the same fatal
// "Not enough memory" report as any other needed buffer.
void* operator new(size_t size) {
  void* p = mem_alloc(size);
  if (!p) report_out_of_memory();
  return p;
}

void* operator new[](size_t size) { return operator new(size); }
void* operator new(size_t size, const std::nothrow_t&) noexcept { return mem_alloc(size); }
void* operator new[](size_t size, const std::nothrow_t&) noexcept { return mem_alloc(size); }
void operator delete(void* p, const std::nothrow_t&) noexcept { mem_free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { mem_free(p); }
void operator delete(void* p) noexcept { mem_free(p); }
void operator delete[](void* p) noexcept { mem_free(p); }
void operator delete(void* p, size_t) noexcept { mem_free(p); }
void operator delete[](void* p, size_t) noexcept { mem_free(p); }
