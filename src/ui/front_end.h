// The installer's front end as the main flow sees it: the Windows dialogs,
// or on other hosts a console run that behaves like silent mode 1.
#pragma once

#include "platform/memory.h"

// First of all: no library is ever loaded from the program's own or the
// current folder.
void harden_library_loading();
// Before the start: the icon, the side picture, the control libraries and
// the text viewers; installs the front end's user operations.
void open_front_end();
// The start: reads the installer script into script (terminated) and runs
// its passes around the extraction, as the start dialog does. Returns when
// the start has ended; the script stays for the Setup pass.
void run_start(ByteArray& script);
// After the Setup pass: releases what open_front_end took.
void close_front_end();
