// The progress bar's position for an amount processed of a total.
#pragma once

#include "platform/base.h"

// 0 to 100, rounded down; large amounts are shifted by 8 bits first so that
// the product stays within 32 bits.
inline u32 percent_of(u32 processed, u32 total) {
  if (processed > 1000000) {
    processed >>= 8;
    total >>= 8;
  }
  if (total == 0) return 0;
  if (processed > total) return 100;
  return processed * 100 / total;
}
