// Runs one pass of the installer script: every line is read again and each
// command acts only in its own passes, in script order.
#pragma once

#include "script/script_commands.h"

class ScriptDialog;

// dialog: the start dialog (the license dialog in PASS_LICENSE; null in
// PASS_SETUP). A null or empty script runs nothing.
void run_script_pass(ScriptDialog* dialog, const char* script, ScriptPass pass);
