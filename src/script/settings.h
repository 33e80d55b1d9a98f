// The process-wide settings changed by the installer script and the command line.
#pragma once

#include "platform/base.h"

struct ScriptSettings {
  // 0 interactive, 1 hidden and automatic, 2 or more automatic with the dialog visible.
  int silent_mode = 0;
  bool skip_temp_question = false;
  bool overwrite_always = false;
  bool overwrite_never = false;
  bool temp_mode = false;
  bool temp_mode_declined = false;
  bool save_path_enabled = false;
  char default_path[NAME_SIZE] = {};
};
extern ScriptSettings script_settings;
