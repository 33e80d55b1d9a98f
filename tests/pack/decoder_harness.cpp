/*
 * Implements DecoderHarness::decode: the packed bytes are written to a temporary file and read
 * through an ArchiveReader and the pipeline. The result is unpacked into a vector by the harness's
 * long-lived decompressor.
 */
#include "decoder_harness.h"

#include <string>

#include "archive/archive_reader.h"
#include "extract/options.h"

std::vector<uint8_t> DecoderHarness::decode(const std::vector<uint8_t>& packed, size_t size, bool solid) {
  std::string name = dir_ / "packed";
  write_file(name, std::string(packed.begin(), packed.end()));
  ExtractOptions options;
  ArchiveReader source(options);
  source.open(name.c_str(), nullptr);
  std::vector<uint8_t> out(size);
  // The pipeline is reset for each file. The decompressor member keeps its state between calls,
  // which solid decoding continues from.
  pipeline_.reset();
  pipeline_.source = &source;
  pipeline_.packed_left = static_cast<i64>(packed.size());
  pipeline_.set_unpack_to_memory(out.data(), static_cast<u32>(out.size()));
  decompressor_.dest_size = static_cast<i64>(size);
  decompressor_.decode_file(29, solid);
  // memory_space is the output room left unused, so trimming it leaves only the bytes produced.
  out.resize(out.size() - pipeline_.memory_space);
  return out;
}
