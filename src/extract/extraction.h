// The loop that turns an archive's headers into files and folders on disk.
#pragma once

#include "extract/data_pipeline.h"
#include "platform/base.h"

class ArchiveReader;
class Decompressor;
struct ExtractOptions;

// The state of one extraction run. It owns the pipeline and the decoder, so
// solid archives continue across files. The decoder and its 4 MB window come
// with the first compressed file: an archive of stored files never needs them.
class ExtractionContext {
 public:
  ExtractionContext();
  ~ExtractionContext();
  ExtractionContext(const ExtractionContext&) = delete;
  ExtractionContext& operator=(const ExtractionContext&) = delete;

  Decompressor& decompressor();

  DataPipeline pipeline;
  u64 total_archive_bytes = 0;
  u64 processed_archive_bytes = 0;
  u32 entries_processed = 0;
  bool continues_in_next_volume = false;
  bool service_target_valid = false;
  bool authenticity_seen = false;
  char output_name[NAME_SIZE] = {};
  wchar output_wide_name[NAME_SIZE] = {};

 private:
  Decompressor* decompressor_ = nullptr;
};

void ExtractListedArchives(ExtractionContext& context, ExtractOptions& options);
void ExtractOneArchive(ExtractionContext& context, ExtractOptions& options, const char* name, const wchar* wide_name);
// Handles the header just read; false ends the archive.
bool ProcessHeader(ExtractionContext& context, ExtractOptions& options, ArchiveReader& archive, int size);

// Copies a stored entry's data through the pipeline until its packed data ends.
void copy_stored_data(DataPipeline& pipeline, u64 expected);
