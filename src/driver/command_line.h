// The program's command line and its own path.
#pragma once

#include "platform/base.h"

// The command line from the first blank or slash after the program name,
// passed on to started programs; empty when it holds only blanks.
extern char command_tail[NAME_SIZE];
// The program's own file: the archive that ExtractionRun opens. The narrow
// form is the ANSI one, where '?' stands for characters outside the code
// page; the program opens itself by the wide form, present on the NT line.
extern char module_path[NAME_SIZE];
extern wchar module_wide_path[NAME_SIZE];

// Fills command_tail from the given command line (program name first) and
// sets silent mode for "-s" or "/s".
void scan_command_line(const char* command_line);
// Records both forms of the module path and publishes the narrow one in the
// environment as "sfxname".
void record_module_path();
