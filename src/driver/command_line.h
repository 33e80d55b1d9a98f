// The program's command line and its own path.
#pragma once

#include "platform/base.h"

// The command line from the first blank or slash after the program name,
// passed on to started programs; empty when it holds only blanks.
extern char command_tail[NAME_SIZE];
// The program's own file: the archive that ExtractionRun opens.
extern char module_path[NAME_SIZE];

// Fills command_tail from the given command line (program name first) and
// sets silent mode for "-s" or "/s".
void scan_command_line(const char* command_line);
// Records module_path and publishes it in the environment as "sfxname".
void record_module_path();
