/*
 * Extracts every entry of the given archive with security restored, through a fresh context and
 * options that are freed afterwards.
 */
#include "driver/extraction_run.h"

#include "crypt/crc32.h"
#include "extract/extraction.h"
#include "extract/options.h"
#include "platform/error_state.h"

void ExtractionRun(const char* archive_name, const wchar* wide_name) {
  ResetExitCode();
  // The CRC table must exist before any checksum is taken.
  build_crc_table();
  ExtractOptions* options = new ExtractOptions;
  options->command = 'X';
  options->masks.add("*");
  options->archives.add(archive_name, wide_name);
  options->restore_security = true;
  ExtractionContext* context = new ExtractionContext;
  ExtractListedArchives(*context, *options);
  delete context;
  delete options;
}
