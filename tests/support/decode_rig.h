// Runs the decoder on memory: packed data from a byte vector, the output kept
// in memory. One decoder serves every call, so solid files continue.
#pragma once

#include <string>
#include <vector>

#include "archive/format.h"
#include "unpack/decompressor.h"
#include "unpack/memory_streams.h"

class DecodeRig {
 public:
  // Bytes kept of one file's output; what the decoder passes on beyond
  // dest_size stays in it, so a faulty cut shows.
  static constexpr u64 KEPT_SIZE = u64(64) << 20;

  // The output passed on for one file.
  std::string decode(const std::vector<u8>& packed, i64 dest_size, bool solid = false,
                     int version = zep::UNPACK_VERSION);

  MemorySource source;
  MemorySink sink{KEPT_SIZE};
  Decompressor decompressor{source, sink};
};
