/*
 * The Install steps that the front ends share. read_start_script yields the script from the
 * program's own archive comment, and enter_destination creates the folder and makes it current.
 * run_install_passes runs the script passes around ExtractionRun. The last two functions feed the
 * front end's error reporting. run_silent_start calls enter_destination before run_install_passes.
 */
#include "ui/install_steps.h"

#include "archive/archive_reader.h"
#include "driver/command_line.h"
#include "driver/extraction_run.h"
#include "extract/comment.h"
#include "platform/dirs.h"
#include "platform/error_state.h"
#include "platform/paths.h"
#include "platform/shell.h"
#include "platform/user_ops.h"
#include "script/destination.h"
#include "script/script_pass.h"
#include "script/settings.h"
#include "script/temp_folder.h"

void read_start_script(ByteArray& script) {
  ResetExitCode();
  ArchiveReader archive;
  if (archive.open_and_verify(module_path, module_wide_path)) ReadArchiveComment(archive, script, nullptr);
  // Pushed whether or not the comment was read, so a program without a readable archive gets an
  // empty script.
  script.push(0);
}

bool enter_destination(char* destination) {
  if (script_settings.temp_mode) {
    if (!create_temp_folder(destination)) return false;
  } else {
    char path[NAME_SIZE];
    slashes_to_backslashes(destination, path, NAME_SIZE);
    // The slash-converted copy is used only for creating the folders; the current directory is
    // then set from destination as given.
    create_path(path, nullptr, false, folder_count(path) + 1);
  }
  if (!os::set_current_directory(destination)) return false;
  // Reached only once the folder is current.
  save_destination(destination);
  return true;
}

void run_install_passes(ScriptDialog* dialog, const char* script) {
  run_script_pass(dialog, script, PASS_PRE_EXTRACT);
  run_script_pass(dialog, script, PASS_CLEANUP);
  ExtractionRun(module_path, module_wide_path);
  run_script_pass(dialog, script, PASS_POST_EXTRACT);
}

void note_inaccessible_destination() {
  SetExitCode(EXIT_WARNING);
  count_error();
}

MessageId summary_message() {
  // These are exact matches on the exit code; any other code, a warning included, gets the general
  // message.
  if (error_state.exit_code == EXIT_CREATE) return MSG_FILES_NOT_CREATED;
  if (error_state.exit_code == EXIT_CRC) return MSG_FILES_CORRUPT;
  return MSG_ERRORS_ENCOUNTERED;
}
