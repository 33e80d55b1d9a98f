// The installer's entry point: finds the archive in its own file, reads the
// comment, extracts everything into the current folder and exits with the
// run's exit code.
#include "archive/archive_reader.h"
#include "crypt/key_derivation.h"
#include "driver/command_line.h"
#include "driver/extraction_run.h"
#include "extract/comment.h"
#include "platform/charset.h"
#include "platform/error_state.h"
#include "platform/os.h"
#include "platform/user_ops.h"
#include "ui/debug_log_ops.h"
#include "ui/messages.h"

static void read_script(ByteArray& script) {
  ResetExitCode();
  ArchiveReader archive;
  if (archive.open_and_verify(module_path, module_wide_path)) ReadArchiveComment(archive, script, nullptr);
}

int main() {
  build_dbcs_table();
  scan_command_line(os::command_line());
  record_module_path();
  static DebugLogOps ops;
  set_user_ops(&ops);
  load_translations(module_path, module_wide_path);

  ByteArray script;
  read_script(script);
  ExtractionRun(module_path, module_wide_path);

  clear_password_cache();
  clear_key_cache();
  free_translations();
  if (error_state.exit_code == 0 && break_state != 0) SetExitCode(EXIT_USER_BREAK);
  break_state = 2;
  os::exit_process(error_state.exit_code);
}
