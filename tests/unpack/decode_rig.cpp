/*
 * decode writes the packed bytes to a temporary file, opens it with an ArchiveReader, points the
 * pipeline at a shared memory buffer and lets decode_file fill that buffer.
 */
#include "decode_rig.h"

#include <algorithm>

#include "archive/archive_reader.h"

std::string DecodeRig::decode(const std::vector<u8>& packed, i64 dest_size, bool solid, int version) {
  std::string name = dir / "packed";
  write_file(name, std::string(packed.begin(), packed.end()));
  ArchiveReader source;
  source.open(name.c_str(), nullptr);

  // ANY_SIZE, which is 2^40, is clamped to 64 MB here.
  size_t capacity = size_t(std::clamp<i64>(dest_size, 0, i64(64) << 20));
  static std::vector<u8> out;  // shared: rigs come and go by the hundred
  if (out.size() < capacity) out.resize(capacity);
  pipeline.reset();
  pipeline.source = &source;
  pipeline.packed_left = i64(packed.size());
  pipeline.set_unpack_to_memory(out.data(), u32(capacity));
  decompressor.dest_size = dest_size;
  decompressor.decode_file(version, solid);
  // memory_space is the room left, so capacity minus it is what was written.
  return std::string(out.begin(), out.begin() + (capacity - pipeline.memory_space));
}
