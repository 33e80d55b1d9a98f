// Our compressor for the LZ bit stream of format 2.9.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "pack/byte_stream.h"

namespace pack {

// Level 1 (fastest) to 5 (best); the archive's method byte is 0x30 + level.
constexpr int LZ_LEVEL_FASTEST = 1;
constexpr int LZ_LEVEL_NORMAL = 3;
constexpr int LZ_LEVEL_BEST = 5;

class LzEncoder {
 public:
  // With filters, blocks that pack smaller through a standard filter (x86
  // code, images, sound, tables, text) are sent filtered with their records.
  // threads: how many may parse at once at the best levels; the output is
  // the same whatever the number.
  explicit LzEncoder(int level, bool filters = false, int threads = 1);
  ~LzEncoder();
  LzEncoder(const LzEncoder&) = delete;
  LzEncoder& operator=(const LzEncoder&) = delete;

  // Compresses one file, read from source to its end, into its packed data,
  // handed to sink block by block: memory stays bounded by the window and the
  // block whatever the file's size, and the bytes do not depend on how the
  // source cuts its reads. With solid, the file continues the previous file's
  // window, recent distances and tables (the reader keeps them across the
  // files of a solid archive); without, everything restarts.
  void encode_file(ByteSource& source, ByteSink& sink, bool solid);
  // The same for a file in memory.
  std::vector<uint8_t> encode_file(const uint8_t* data, size_t size, bool solid);

  // The next file of the solid stream goes to another block type (PPMd):
  // appends to out what must lead its data (see StreamWriter), and keeps the
  // matches of later files from reaching the bytes this encoder does not see.
  void yield_to_other_block(std::vector<uint8_t>& out);

 private:
  struct State;
  std::unique_ptr<State> state_;
};

}  // namespace pack
