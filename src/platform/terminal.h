// The console of the publisher's tool: whether a terminal is attached, and
// lines read from it (optionally without echo, for passwords).
#pragma once

#include "platform/base.h"

bool stdin_is_terminal();
bool stdout_is_terminal();
bool stderr_is_terminal();
// The width of the terminal on stderr in characters; 80 when it cannot be told.
int terminal_columns();
// Shows prompt on the terminal and reads one line into out (without the line
// end); false when there is no terminal, input ended, or a stop was requested
// (break_state) while waiting. The terminal's echo is back on in every case.
bool read_terminal_line(const char* prompt, char* out, size_t size, bool echo);
