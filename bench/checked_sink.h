// The decoder's output for the benchmarks: collected in memory, with its
// CRC-32 kept on the way as an extraction keeps it on its way to a file.
#pragma once

#include "crypt/crc32.h"
#include "unpack/memory_streams.h"

class CheckedSink : public UnpackedSink {
 public:
  void write_unpacked(const u8* data, u32 count) override {
    crc = crc32_update(crc, data, count);
    memory.write_unpacked(data, count);
  }

  MemorySink memory;
  u32 crc = 0xFFFFFFFF;
};
