// Fuzz target for the archive reader and the extraction loop: the input is an
// archive (or a program with one inside), tested entry by entry as the
// installer would extract it, comment included.
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>

#include <memory>

#include "archive/archive_reader.h"
#include "extract/comment.h"
#include "extract/extraction.h"
#include "extract/options.h"
#include "platform/charset.h"
#include "platform/error_state.h"
#include "platform/text.h"
#include "platform/user_ops.h"

namespace {

// Answers every question, so that nothing but the archive decides the run.
// With every answer given and the archive on a readable file, no input may
// end the run with a fatal exit (no read, seek or close failure, no
// allocation the archive's sizes cannot justify): one is a finding.
class FuzzOps : public UserOps {
  bool show_message(MessageId, const char*, bool) override { return true; }
  void show_progress(u64, u64, u64, u64) override {}
  void pump_one_message() override {}
  int ask_password(char* out, const char*) override {
    copy_text(out, "pw", PASSWORD_SIZE);
    return 1;
  }
  int ask_next_volume(char*) override { return 0; }
  ReplaceAnswer ask_replace(char*, u32, u32) override { return ReplaceAnswer::SKIP; }
  bool ask_write_retry(const char*) override { return false; }
  void finish_after_fatal() override {
    fprintf(stderr, "fatal exit with code %d\n", error_state.exit_code);
    abort();
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static FuzzOps ops;
  static char path[64];
  if (!path[0]) {
    set_user_ops(&ops);
    build_dbcs_table();
    // In memory where there is a file system for it: rewriting a file on
    // disk for every input costs more than testing it.
    const char* folder = access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp";
    snprintf(path, sizeof path, "%s/zep-archive-fuzz-%d.zep", folder, int(getpid()));
  }
  FILE* f = fopen(path, "wb");
  if (!f) return 0;
  fwrite(data, 1, size, f);
  fclose(f);

  ResetExitCode();
  break_state = 0;
  clear_password_cache();
  {
    ArchiveReader archive;
    ByteArray comment;
    if (archive.open_and_verify(path, nullptr)) ReadArchiveComment(archive, comment, nullptr);
  }
  auto options = std::make_unique<ExtractOptions>();
  options->command = 'T';
  options->masks.add("*");
  options->archives.add(path);
  auto context = std::make_unique<ExtractionContext>();
  ExtractListedArchives(*context, *options);
  return 0;
}
