/*
 * Resets the source to the packed bytes, empties the sink, decodes one file and returns its
 * output.
 */
#include "support/decode_rig.h"

std::string DecodeRig::decode(const std::vector<u8>& packed, i64 dest_size, bool solid, int version) {
  source.reset(packed.data(), packed.size());
  sink.clear();
  decompressor.decode_file(version, solid, dest_size);
  return std::string(reinterpret_cast<const char*>(sink.data()), sink.size());
}
