// The PPMd decoder on arbitrary blocks: one file, or two where the second
// continues the model of the first as in a solid archive. Every input is a
// PPMd block header followed by anything; the decoder must not crash, must
// end, and must never pass on more than dest_size bytes of a file.
//
// Input: byte 0 holds flags (bit 0: a second, solid file follows); bytes 1-3
// the dest_size of both files (little-endian); bytes 4-5 the size of the
// first file's packed data. The rest is packed data, whose first byte gets
// the top bit that selects PPMd, and whose memory size byte (after a header
// with the reset flag) is kept below 8 MB, so that restarts come soon and
// runs stay fast.
#include <stdint.h>
#include <stdlib.h>

#include <vector>

#include "archive/format.h"
#include "unpack/decompressor.h"
#include "unpack/memory_streams.h"
#include "unpack/ppm_format.h"

namespace {

constexpr size_t HEADER_SIZE = 6;

void decode(Decompressor& decompressor, MemorySource& source, MemorySink& sink, std::vector<uint8_t> packed,
            i64 dest_size, bool solid) {
  if (!packed.empty()) {
    packed[0] |= ppm::FLAG_PPM;
    if ((packed[0] & ppm::FLAG_RESET) && packed.size() > 1) packed[1] &= 7;
  }
  source.reset(packed.data(), packed.size());
  sink.clear();
  decompressor.decode_file(zep::UNPACK_VERSION, solid, dest_size);
  if (i64(sink.written()) > dest_size) abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < HEADER_SIZE) return 0;
  bool two_files = data[0] & 1;
  i64 dest_size = data[1] | data[2] << 8 | data[3] << 16;
  size_t first_size = data[4] | data[5] << 8;
  const uint8_t* packed = data + HEADER_SIZE;
  size_t packed_size = size - HEADER_SIZE;
  if (!two_files || first_size > packed_size) first_size = packed_size;

  MemorySource source;
  MemorySink sink(0);  // counts what is passed on, keeps none of it
  Decompressor decompressor(source, sink);
  decode(decompressor, source, sink, std::vector<uint8_t>(packed, packed + first_size), dest_size, false);
  if (two_files)
    decode(decompressor, source, sink, std::vector<uint8_t>(packed + first_size, packed + packed_size), dest_size,
           true);
  return 0;
}
