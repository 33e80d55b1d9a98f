// The process-wide settings changed by the installer script and the command line.
#pragma once

#include "platform/base.h"

struct ScriptSettings {
  // 0 interactive, 1 hidden and automatic, 2 or more automatic with the dialog visible.
  int silent_mode = 0;
  // Set with silent_mode 1 by the command-line switch: that 1 no script line changes.
  bool silent_switch = false;
  bool skip_temp_question = false;
  bool overwrite_always = false;
  bool overwrite_never = false;
  bool temp_mode = false;
  bool temp_mode_declined = false;
  bool save_path_enabled = false;
  char default_path[NAME_SIZE] = {};
  // Text commands joined by "<br>"; the license block. Heap strings or null.
  char* script_text = nullptr;
  char* license_text = nullptr;
  // The installer's own command tail, passed on to started programs; the
  // driver points it at its command line (null: none).
  const char* command_tail = nullptr;
  // The temporary folder this run created (full path), the only one it removes.
  char temp_folder[NAME_SIZE] = {};
};
extern ScriptSettings script_settings;

// Frees the texts and puts every field back to its initial value.
void reset_script_settings();
