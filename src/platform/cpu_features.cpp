#include "platform/cpu_features.h"

#include <stdlib.h>
#include <string.h>

#if defined(__i386__) || defined(__x86_64__)
#include <cpuid.h>

static u32 detect() {
  unsigned a, b, c, d;
  // __get_cpuid also answers for old i686 parts without the instruction.
  if (!__get_cpuid(1, &a, &b, &c, &d)) return 0;
  u32 found = 0;
  if (c & bit_SSSE3) found |= CPU_SSSE3;
  if (c & bit_SSE4_1) found |= CPU_SSE41;
  if (c & bit_PCLMUL) found |= CPU_PCLMUL;
  if (c & bit_AES) found |= CPU_AES;
  if (__get_cpuid_count(7, 0, &a, &b, &c, &d) && (b & bit_SHA)) found |= CPU_SHA;
  return found;
}
#else
static u32 detect() { return 0; }
#endif

static bool disabled_by_environment() {
  const char* value = getenv("ZEP_DISABLE_CPU_FEATURES");
  return value && strcmp(value, "1") == 0;
}

u32 cpu_features() {
  // The top bit marks the cached answer, so detection runs once.
  static u32 cached = 0;
  if (!cached) cached = 0x80000000u | (disabled_by_environment() ? 0 : detect());
  return cached & ~0x80000000u;
}
