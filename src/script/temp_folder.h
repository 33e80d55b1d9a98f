// Temporary mode: a fresh folder under the system's temporary folder, the
// question asked before extraction, and the folder's removal at the end.
#pragma once

#include "platform/base.h"
#include "script/script_commands.h"

class ScriptDialog;

// Every temporary folder's name starts with this; no other folder is removed.
extern const char TEMP_FOLDER_PREFIX[];

// The TempMode command in PASS_FLAGS and PASS_TEMP_FOLDER.
void apply_temp_mode_command(const char* value, ScriptPass pass, ScriptDialog* dialog);

// The question and title of a TempMode value (SCRIPT_LINE_SIZE each): split at
// the first '@' when there is no ',' and something follows the '@', else the
// first two fields.
void split_temp_question(const char* value, char* question, char* title);
// "\n" becomes a line break and "\\" one backslash, in place.
void unescape_message(char* text);

// Creates the first free temporary folder at Install, records its full path
// in script_settings.temp_folder and copies it to out (NAME_SIZE). Creating it
// here rather than when the name was chosen means two installers never share
// one. False when none could be created.
bool create_temp_folder(char* out);
// Removes the folder create_temp_folder made, with everything in it, unless
// the TempMode question was declined. Nothing else is ever removed.
void remove_temp_folder();
