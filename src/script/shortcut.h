// The Shortcut command: a shell link in the desktop or a start-menu folder.
#pragma once

#include "platform/base.h"
#include "script/script_reader.h"

// The shell's special folder for a folder letter (field 0).
int shortcut_folder_id(const char* field);

// The target and arguments of field 1 (SCRIPT_LINE_SIZE each): a quoted
// target, or the longest prefix before a blank or '/' that names an existing
// file (exists tells), or else the whole field.
void split_shortcut_source(const char* field, bool (*exists)(const char*), char* target, char* arguments);

// The shortcut's file (NAME_SIZE) in folder (ending with a separator): name,
// or the target's own name when empty, with ".lnk" unless it has it. False
// when the result would not fit a shell path: the shortcut is skipped.
bool shortcut_file_name(const char* folder, const char* name, const char* target, char* out);

// The Shortcut command in PASS_POST_EXTRACT.
void create_shortcut_command(const ScriptFields& fields);
