// The installer's entry point and the order of the whole run: prepare the
// process, run the start (the dialog reads the script and extracts), then
// the Setup pass, clean up, and end with the run's exit code.
#include "crypt/key_derivation.h"
#include "driver/command_line.h"
#include "platform/charset.h"
#include "platform/error_state.h"
#include "platform/os.h"
#include "platform/user_ops.h"
#include "script/script_pass.h"
#include "script/settings.h"
#include "script/temp_folder.h"
#include "ui/front_end.h"
#include "ui/messages.h"

int main() {
  harden_library_loading();
  build_dbcs_table();
  scan_command_line(os::command_line());
  record_module_path();
  script_settings.command_tail = command_tail;
  open_front_end();
  load_translations(module_path, module_wide_path);

  ByteArray script;
  run_start(script);
  const char* script_text = reinterpret_cast<const char*>(script.data());
  if (break_state == 0 && error_count == 0) run_script_pass(nullptr, script_text, PASS_SETUP);
  close_front_end();
  if (script_settings.temp_mode) remove_temp_folder();

  clear_password_cache();
  clear_key_cache();
  free_translations();
  if (error_state.exit_code == 0 && break_state != 0) SetExitCode(EXIT_USER_BREAK);
  break_state = 2;
  os::exit_process(error_state.exit_code);
}
