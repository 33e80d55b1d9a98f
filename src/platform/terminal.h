// The console of the publisher's tool: whether a terminal is attached, and
// lines read from it (optionally without echo, for passwords).
#pragma once

#include "platform/base.h"

bool stdin_is_terminal();
bool stderr_is_terminal();
// Shows prompt on the terminal and reads one line into out (without the line
// end); false when there is no terminal or input ended.
bool read_terminal_line(const char* prompt, char* out, size_t size, bool echo);
