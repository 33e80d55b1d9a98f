// What the start dialog offers the front end's user operations.
#pragma once

#include "platform/base.h"
#include "platform/memory.h"
#include "ui/win32/windows_api.h"

// The buffer that holds the script for the whole run (owned by the main flow).
ByteArray& start_script_buffer();
// One line at the end of the log, in error style when is_error; the first
// line replaces the start text.
void append_log_line(const char* text, bool is_error);
void set_progress(u32 percent);
// After a fatal error: the Close state, and a wait until the user closes the
// dialog.
void finish_start_after_fatal();
