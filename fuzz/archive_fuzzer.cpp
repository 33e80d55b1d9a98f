// Fuzz target for the archive reader and the extraction loop: the input is an
// archive (or a program with one inside), tested entry by entry as the
// installer would extract it, comment included.
#include <setjmp.h>
#include <stdint.h>
#include <stdio.h>
#include <unistd.h>

#include <memory>

#include "archive/archive_reader.h"
#include "archive/comment.h"
#include "driver/error_state.h"
#include "extract/extraction.h"
#include "extract/options.h"
#include "platform/charset.h"
#include "platform/text.h"
#include "ui/user_ops.h"

namespace {

jmp_buf fatal_exit;

// Answers every question and turns a fatal exit, which would end the
// process, into a return to the fuzzer.
class FuzzOps : public UserOps {
  void show_line(const char*, bool) override {}
  void show_progress(u64, u64, u64, u64) override {}
  void pump_one_message() override {}
  int ask_password(char* out, const char*) override {
    copy_text(out, "pw", PASSWORD_SIZE);
    return 1;
  }
  int ask_next_volume(char*) override { return 0; }
  void ask_replace(char* answer, char*, u32, u32) override { *answer = 'N'; }
  bool ask_write_retry(const char*) override { return false; }
  void finish_after_fatal() override { longjmp(fatal_exit, 1); }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static FuzzOps ops;
  static char path[64];
  if (!path[0]) {
    set_user_ops(&ops);
    build_dbcs_table();
    snprintf(path, sizeof path, "/tmp/zep-archive-fuzz-%d.zep", int(getpid()));
  }
  FILE* f = fopen(path, "wb");
  if (!f) return 0;
  fwrite(data, 1, size, f);
  fclose(f);

  ResetExitCode();
  break_state = 0;
  clear_password_cache();
  if (setjmp(fatal_exit) == 0) {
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
  }
  File::close_all();
  return 0;
}
