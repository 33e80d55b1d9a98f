// The x86 instruction-set extensions that the accelerated code paths use,
// detected once per process.
#pragma once

#include "platform/base.h"

enum CpuFeature : u32 {
  CPU_SSSE3 = 1u << 0,
  CPU_SSE41 = 1u << 1,
  CPU_PCLMUL = 1u << 2,
  CPU_AES = 1u << 3,
  CPU_SHA = 1u << 4,
};

// The CpuFeature bits of this processor; none on other architectures or when
// the environment sets ZEP_DISABLE_CPU_FEATURES=1, which forces every
// dispatcher onto its portable path (so tests can cover both).
u32 cpu_features();

inline bool cpu_has(u32 wanted) { return (cpu_features() & wanted) == wanted; }
