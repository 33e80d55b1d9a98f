// Exit codes, their precedence, the fatal exit and the fixed failure reports.
// At the ground: every layer records its failures here.
#pragma once

#include "platform/base.h"

enum ExitCode : int {
  EXIT_SUCCESS_CODE = 0,
  EXIT_WARNING = 1,
  EXIT_FATAL = 2,
  EXIT_CRC = 3,
  EXIT_WRITE = 5,
  EXIT_OPEN = 6,
  EXIT_MEMORY = 8,
  EXIT_CREATE = 9,
  EXIT_USER_BREAK = 255,
};

struct ErrorState {
  int exit_code = 0;
};
extern ErrorState error_state;

// Warnings and user breaks only fill an empty slot; a fatal error replaces a
// warning; every other code replaces whatever was there.
void SetExitCode(int code);
void ResetExitCode();
// Runs the registered clean-up (closing all files, deleting unfinished
// outputs), lets the user see the log, and ends the process with the given code.
[[noreturn]] void FatalExit(int code);
// The clean-up FatalExit runs first; the open-file table registers itself so
// that this ground level needs to know nothing of files.
void on_fatal_exit(void (*cleanup)());

void report_open_error(const char* name);    // "Cannot open %s"
void report_create_error(const char* name);  // "Cannot create %s"
[[noreturn]] void report_read_error(const char* name);
[[noreturn]] void report_write_error(const char* name);
[[noreturn]] void report_seek_error();
[[noreturn]] void report_close_error();
// "Not enough memory", written even after a stop request.
[[noreturn]] void report_out_of_memory();

// The write-failure question: true to retry the write.
bool ask_write_retry(const char* name);
