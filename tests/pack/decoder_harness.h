// Runs the extractor's decoder on packed data as the extraction loop does:
// read from a file through a DataPipeline, unpacked into memory.
#pragma once

#include <cstdint>
#include <vector>

#include "extract/data_pipeline.h"
#include "support/temp_dir.h"
#include "support/test_ops.h"
#include "unpack/decompressor.h"

class DecoderHarness {
 public:
  // Decodes one file of `size` bytes, continuing the previous one when solid.
  std::vector<uint8_t> decode(const std::vector<uint8_t>& packed, size_t size, bool solid);

 private:
  TestOps ops_;
  TempDir dir_;
  DataPipeline pipeline_;
  Decompressor decompressor_{pipeline_};
};
