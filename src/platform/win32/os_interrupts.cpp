// Ctrl-C, Ctrl-Break and console close of the Win32 backend.
#include "platform/win32/win32_convert.h"

namespace os {

namespace {

int* stop_flag = nullptr;

// Runs on a thread of its own; FALSE hands the event on to the default
// handler, which ends the process.
BOOL WINAPI on_console_event(DWORD) {
  if (*stop_flag != 0) return FALSE;
  *stop_flag = 1;
  return TRUE;
}

}  // namespace

void catch_interrupts(int* stop) {
  stop_flag = stop;
  SetConsoleCtrlHandler(on_console_event, TRUE);
}

}  // namespace os
