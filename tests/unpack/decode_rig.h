// Runs the decoder as the extraction loop does: packed data read from a file
// through a real DataPipeline, output collected in memory.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "extract/data_pipeline.h"
#include "support/temp_dir.h"
#include "support/test_ops.h"
#include "unpack/decompressor.h"

class DecodeRig {
 public:
  // The output passed on for one file (at most dest_size bytes, and at most
  // 64 MB). Packed data and output buffer are reused by the next call.
  std::string decode(const std::vector<u8>& packed, i64 dest_size, bool solid = false, int version = 29);

  TestOps ops;
  TempDir dir;
  DataPipeline pipeline;
  Decompressor decompressor{pipeline};
};
