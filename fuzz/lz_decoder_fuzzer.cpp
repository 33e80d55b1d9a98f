// The LZ decoder on arbitrary packed data: one file, or two where the second
// continues the first as in a solid archive, decoded from memory. It must not
// crash, must end, and must never pass on more than dest_size bytes of a
// file's window data; only filter outputs, passed on whole, may go past it,
// each at most the machine's memory.
//
// Input: byte 0 holds flags (bit 0: a second, solid file follows; bit 1:
// method version 36 instead of 29); bytes 1-3 and 4-6 the two dest_sizes
// (little-endian); bytes 7-8 the size of the first file's packed data. The
// rest is packed data.
#include <stdint.h>
#include <stdlib.h>

#include "archive/format.h"
#include "unpack/decompressor.h"
#include "unpack/memory_streams.h"

namespace {

constexpr size_t HEADER_SIZE = 9;

void decode(Decompressor& decompressor, MemorySource& source, MemorySink& sink, const uint8_t* data, size_t size,
            i64 dest_size, int version, bool solid) {
  source.reset(data, size);
  sink.clear();
  decompressor.decode_file(version, solid, dest_size);
  if (i64(sink.written()) > dest_size + i64(FilterQueue::MAX_PENDING_RECORDS) * vm::MEMORY_SIZE) abort();
}

i64 read24(const uint8_t* p) { return p[0] | p[1] << 8 | p[2] << 16; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < HEADER_SIZE) return 0;
  bool two_files = data[0] & 1;
  int version = data[0] & 2 ? zep::UNPACK_VERSION_SHA_COPY : zep::UNPACK_VERSION;
  size_t first_size = data[7] | data[8] << 8;
  const uint8_t* packed = data + HEADER_SIZE;
  size_t packed_size = size - HEADER_SIZE;
  if (!two_files || first_size > packed_size) first_size = packed_size;

  MemorySource source;
  MemorySink sink(0);  // counts what is passed on, keeps none of it
  Decompressor decompressor(source, sink);
  decode(decompressor, source, sink, packed, first_size, read24(data + 1), version, false);
  if (two_files)
    decode(decompressor, source, sink, packed + first_size, packed_size - first_size, read24(data + 4), version, true);
  return 0;
}
