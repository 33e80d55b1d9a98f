// The LZ decoder on arbitrary packed data: one file, or two where the second
// continues the first as in a solid archive, read through a real pipeline.
// It must not crash, must end, and must never pass on more than dest_size
// bytes of a file.
//
// Input: byte 0 holds flags (bit 0: a second, solid file follows; bit 1:
// method version 36 instead of 29); bytes 1-3 and 4-6 the two dest_sizes
// (little-endian); bytes 7-8 the size of the first file's packed data. The
// rest is packed data.
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>

#include <string>

#include "archive/archive_reader.h"
#include "extract/data_pipeline.h"
#include "unpack/decompressor.h"

namespace {

constexpr size_t HEADER_SIZE = 9;

const std::string& scratch_path() {
  static const std::string path = [] {
    const char* folder = access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp";
    return std::string(folder) + "/zep-lz-fuzz-" + std::to_string(getpid());
  }();
  return path;
}

// Packed data is read from a file, as in a real extraction.
void decode(Decompressor& decompressor, DataPipeline& pipeline, const uint8_t* data, size_t size, i64 dest_size,
            int version, bool solid) {
  FILE* out = fopen(scratch_path().c_str(), "wb");
  if (!out || fwrite(data, 1, size, out) != size || fclose(out) != 0) abort();
  ArchiveReader source;
  if (!source.open(scratch_path().c_str(), nullptr)) abort();
  pipeline.reset();
  pipeline.source = &source;
  pipeline.packed_left = i64(size);
  pipeline.test_mode = true;
  pipeline.skip_unpacked_crc = true;
  decompressor.dest_size = dest_size;
  decompressor.decode_file(version, solid);
  if (i64(pipeline.unpacked_written) > dest_size) abort();
}

i64 read24(const uint8_t* p) { return p[0] | p[1] << 8 | p[2] << 16; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < HEADER_SIZE) return 0;
  bool two_files = data[0] & 1;
  int version = data[0] & 2 ? 36 : 29;
  size_t first_size = data[7] | data[8] << 8;
  const uint8_t* packed = data + HEADER_SIZE;
  size_t packed_size = size - HEADER_SIZE;
  if (!two_files || first_size > packed_size) first_size = packed_size;

  DataPipeline pipeline;
  Decompressor decompressor(pipeline);
  decode(decompressor, pipeline, packed, first_size, read24(data + 1), version, false);
  if (two_files)
    decode(decompressor, pipeline, packed + first_size, packed_size - first_size, read24(data + 4), version, true);
  unlink(scratch_path().c_str());
  return 0;
}
