// The decoder's two ends: where packed bytes come from and where unpacked
// bytes go. The extraction's data pipeline is both; tests, fuzzers and
// benchmarks use unpack/memory_streams.h. The decoder calls them once per
// input refill or window flush, never per byte.
#pragma once

#include "platform/base.h"

class PackedSource {
 public:
  // Places up to count bytes at buffer and returns how many: fewer only where
  // the packed data ends (0 once it has ended), -1 on failure. The decoder
  // takes a short read for the end of the data, so a source fills the buffer
  // whenever it can.
  virtual i32 read_packed(u8* buffer, u32 count) = 0;

 protected:
  ~PackedSource() = default;
};

class UnpackedSink {
 public:
  // Takes count unpacked bytes. The decoder cuts window data at the file's
  // unpacked size; a filter's output comes whole, so a damaged stream may
  // pass on more than that.
  virtual void write_unpacked(const u8* data, u32 count) = 0;

 protected:
  ~UnpackedSink() = default;
};
