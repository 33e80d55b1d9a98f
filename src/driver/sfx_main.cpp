// The installer's entry point: finds the archive in its own file, reads the
// comment as the installer script, runs the start (passes and extraction),
// then the Setup pass, removes a temporary folder and exits with the run's
// exit code.
#include "archive/archive_reader.h"
#include "crypt/key_derivation.h"
#include "driver/command_line.h"
#include "driver/extraction_run.h"
#include "extract/comment.h"
#include "platform/charset.h"
#include "platform/error_state.h"
#include "platform/os.h"
#include "platform/user_ops.h"
#include "script/script_pass.h"
#include "script/settings.h"
#include "script/temp_folder.h"
#include "ui/debug_log_ops.h"
#include "ui/messages.h"
#include "ui/silent_start.h"

// The comment as one terminated text; a NUL inside it ends the script.
static void read_script(ByteArray& script) {
  ResetExitCode();
  ArchiveReader archive;
  if (archive.open_and_verify(module_path, module_wide_path)) ReadArchiveComment(archive, script, nullptr);
  script.push(0);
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
  const char* script_text = reinterpret_cast<const char*>(script.data());
  script_settings.command_tail = command_tail;
  run_silent_start(script_text);
  if (break_state == 0 && error_count == 0) run_script_pass(nullptr, script_text, PASS_SETUP);
  if (script_settings.temp_mode) remove_temp_folder();

  clear_password_cache();
  clear_key_cache();
  free_translations();
  if (error_state.exit_code == 0 && break_state != 0) SetExitCode(EXIT_USER_BREAK);
  break_state = 2;
  os::exit_process(error_state.exit_code);
}
