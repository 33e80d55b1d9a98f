// The passes of a run and the thirteen commands with the passes they act in.
#pragma once

#include "platform/base.h"

// The pass codes; a run calls them in the order of the comments.
enum ScriptPass : int {
  PASS_DISPLAY = 0,       // 2: after the default text, before the dialog shows
  PASS_TEMP_FOLDER = 1,   // 4: after the license was accepted
  PASS_CLEANUP = 2,       // 6: right after PASS_PRE_EXTRACT
  PASS_LICENSE = 3,       // 3: the license dialog opens (not in silent mode 1)
  PASS_SETUP = 4,         // 8: after the dialog closed without errors or a stop
  PASS_PRE_EXTRACT = 5,   // 5: Install pressed, destination created and entered
  PASS_POST_EXTRACT = 6,  // 7: after the extraction run
  PASS_FLAGS = 7,         // 1: the comment was just read
};

enum ScriptCommand : int {
  CMD_DELETE,
  CMD_TEXT,
  CMD_TITLE,
  CMD_PATH,
  CMD_SILENT,
  CMD_OVERWRITE,
  CMD_SETUP,
  CMD_TEMP_MODE,
  CMD_LICENSE,
  CMD_PRESETUP,
  CMD_EXT_SIGN,
  CMD_SHORTCUT,
  CMD_SAVE_PATH,
  CMD_NONE,
};

// The command a keyword names (case-insensitive, no trimming), CMD_NONE if none.
ScriptCommand find_script_command(const char* keyword);
const char* script_command_name(ScriptCommand command);
bool command_acts_in(ScriptCommand command, ScriptPass pass);
