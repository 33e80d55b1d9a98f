// Setup and Presetup: starting a program, document or .inf file through the
// shell, and waiting for it where the run needs it finished.
#pragma once

#include "platform/base.h"
#include "script/script_reader.h"

class ScriptDialog;

// The parameters hold the rest of a command and the program's own command tail.
constexpr int PROGRAM_PARAMETERS_SIZE = SCRIPT_LINE_SIZE + NAME_SIZE + 1;

struct ProgramCommand {
  char program[SCRIPT_LINE_SIZE];
  // The program as the command writes it, an opening quote included: the retry's.
  char written[SCRIPT_LINE_SIZE];
  char parameters[PROGRAM_PARAMETERS_SIZE];
  bool has_parameters;
};

// Splits command, with tail appended (a blank between unless the tail starts
// with one), into program and parameters. Separate buffers, so that neither
// part overwrites the other.
void split_program_command(const char* command, const char* tail, ProgramCommand& out);

// Starts the program of a Setup or Presetup value with command_tail appended.
// Presetup, and Setup in temporary mode, wait for it to end. Failures are silent.
void run_program(const char* command, bool is_presetup, ScriptDialog* dialog);
