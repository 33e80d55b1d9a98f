// The destination: the Path command and the destination remembered in the
// registry (SavePath).
#pragma once

#include "platform/base.h"

class ScriptDialog;

// Where SavePath keeps destinations, under HKEY_CURRENT_USER.
extern const char SAVED_PATHS_KEY[];

// The destination a Path value names (NAME_SIZE), relative to program_files
// (null when unknown) unless it starts with ".\", '\' or a drive. False when
// the result does not fit: the command is then skipped, never cut short.
bool resolve_destination(const char* value, const char* program_files, char* out);
// The Path command: default_path, a remembered destination when enabled, and
// the dialog's destination field.
void apply_path_command(const char* value, ScriptDialog* dialog);

// The value name of a default path: ':', '\' and '/' become '%' (NAME_SIZE).
void registry_value_name(const char* default_path, char* out);
// Remembers the chosen destination under default_path when SavePath is on.
void save_destination(const char* destination);
// Replaces path (NAME_SIZE) by the destination remembered for it, if any.
void load_saved_destination(char* path);
