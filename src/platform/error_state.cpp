/*
 * Keeps the process's exit code with its precedence rules, ends the process on fatal errors after
 * the registered clean-up, and turns I/O failures into logged messages, with a fatal exit for
 * read, write, seek, close and memory failures.
 */
#include "platform/error_state.h"

#include "platform/os.h"
#include "platform/user_ops.h"

ErrorState error_state;

namespace {
void (*fatal_cleanup)() = nullptr;
}

void SetExitCode(int code) {
  int& current = error_state.exit_code;
  switch (code) {
    case EXIT_WARNING:
    case EXIT_USER_BREAK:
      // For example, a warning followed by a fatal error leaves 2, and a fatal error followed by a
      // warning stays 2, while EXIT_WRITE replaces even a fatal code.
      if (current == 0) current = code;
      break;
    case EXIT_FATAL:
      if (current == 0 || current == EXIT_WARNING) current = code;
      break;
    default:
      current = code;
  }
}

void ResetExitCode() { error_state.exit_code = 0; }

void on_fatal_exit(void (*cleanup)()) { fatal_cleanup = cleanup; }

void FatalExit(int code) {
  SetExitCode(code);
  if (fatal_cleanup) fatal_cleanup();
  finish_after_fatal();
  os::exit_process(code);
}

void report_open_error(const char* name) { log_error(MSG_CANNOT_OPEN, name); }

void report_create_error(const char* name) { log_error(MSG_CANNOT_CREATE, name); }

void report_read_error(const char* name) {
  log_error(MSG_READ_ERROR, name);
  FatalExit(EXIT_FATAL);
}

void report_write_error(const char* name) {
  log_error(MSG_WRITE_ERROR, name);
  FatalExit(EXIT_WRITE);
}

void report_seek_error() { FatalExit(EXIT_FATAL); }

void report_close_error() {
  log_error(MSG_CLOSE_ERROR);
  FatalExit(EXIT_FATAL);
}

void report_out_of_memory() {
  log_error_always(MSG_NO_MEMORY);
  FatalExit(EXIT_MEMORY);
}

bool ask_write_retry(const char* name) {
  // The question may change the system's last error, so it is saved and restored for the caller
  // that checks the failed write.
  u32 saved_error = os::last_error();
  bool retry = user_ops().ask_write_retry(name);
  os::set_last_error(saved_error);
  return retry;
}
