// The steps of Install that every front end shares: entering the
// destination, and the passes around the extraction.
#pragma once

#include "platform/memory.h"
#include "platform/message_id.h"

class ScriptDialog;

// The archive comment of the program's own file as the script, terminated;
// a NUL inside it ends the script. Resets the exit code first.
void read_start_script(ByteArray& script);
// Creates the destination (NAME_SIZE, a fresh folder in temporary mode)
// with its missing parents and makes it the current folder. False when it
// cannot be entered.
bool enter_destination(char* destination);
// PASS_PRE_EXTRACT, PASS_CLEANUP, the extraction run and PASS_POST_EXTRACT.
// The last runs only when the extraction returned: a stop inside it ends the
// program through the user-break exit.
void run_install_passes(ScriptDialog* dialog, const char* script);
// A destination that cannot be entered: a warning and an error without a
// line of its own (the front end shows the message).
void note_inaccessible_destination();
// The message of the box that sums up a run that logged errors, by its exit code.
MessageId summary_message();
