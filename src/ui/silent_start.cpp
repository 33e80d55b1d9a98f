/*
 * Runs the start dialog's script passes and the install through WindowlessStart, which has no
 * window. The script may set the destination or end the dialog. Only a run that was neither ended
 * nor stopped goes on to install, and the destination starts as the current folder.
 */
#include "ui/silent_start.h"

#include "platform/error_state.h"
#include "platform/memory.h"
#include "platform/shell.h"
#include "platform/text.h"
#include "platform/user_ops.h"
#include "script/script_dialog.h"
#include "script/script_pass.h"
#include "script/settings.h"
#include "ui/install_steps.h"

namespace {

// The dialog's state without a window: the destination field and whether it ended.
class WindowlessStart : public ScriptDialog {
 public:
  char destination[NAME_SIZE] = {};
  bool ended = false;

  void set_caption(const char*) override {}
  void set_destination(const char* text) override { copy_text(destination, text, NAME_SIZE); }
  void add_destination_choice(const char*) override {}
  // Questions from the script still reach the user, through a system message box.
  bool ask_yes_no(const char* question, const char* title) override { return os::ask_yes_no(question, title); }
  void end(int) override { ended = true; }
  bool is_visible() override { return false; }
  void set_visible(bool) override {}
};

void install(const char* script, WindowlessStart& start) {
  // Without an entered folder nothing is extracted. The run ends with a warning code and an error
  // line that is written even while stopping.
  if (!enter_destination(start.destination)) {
    log_error_always(MSG_FOLDER_NOT_ACCESSIBLE);
    SetExitCode(EXIT_WARNING);
    return;
  }
  run_install_passes(&start, script);
}

}  // namespace

void run_silent_start(const char* script) {
  WindowlessStart start;
  // If there is no current folder, the destination stays empty unless the script sets one.
  if (!os::current_directory(start.destination, NAME_SIZE)) start.destination[0] = 0;
  if (script && *script) {
    run_script_pass(&start, script, PASS_FLAGS);
    run_script_pass(&start, script, PASS_DISPLAY);
    mem_free(script_settings.script_text);
    // The display pass's text is freed unshown, since there is no window to show it.
    script_settings.script_text = nullptr;
    if (script_settings.silent_mode != 1) {
      run_script_pass(&start, script, PASS_LICENSE);
      // A license no one was shown is not accepted.
      if (script_settings.license_text) {
        // Marked as a stop request, so the run counts as stopped and the install below is skipped.
        break_state = 1;
        return;
      }
    }
    run_script_pass(&start, script, PASS_TEMP_FOLDER);
  }
  // With a null or empty script no pass runs, and the install goes to the current folder.
  if (break_state == 0 && !start.ended) install(script, start);
}
