#include "platform/terminal.h"

#include <stdio.h>
#include <string.h>
#include <termios.h>
#include <unistd.h>

#include "platform/memory.h"

bool stdin_is_terminal() { return isatty(0); }
bool stderr_is_terminal() { return isatty(2); }

bool read_terminal_line(const char* prompt, char* out, size_t size, bool echo) {
  FILE* tty = fopen("/dev/tty", "r+");
  if (!tty) return false;
  fputs(prompt, tty);
  fflush(tty);
  termios saved;
  bool restore = !echo && tcgetattr(fileno(tty), &saved) == 0;
  if (restore) {
    termios quiet = saved;
    quiet.c_lflag &= ~tcflag_t(ECHO);
    tcsetattr(fileno(tty), TCSAFLUSH, &quiet);
  }
  bool ok = fgets(out, int(size), tty) != nullptr;
  if (restore) {
    tcsetattr(fileno(tty), TCSAFLUSH, &saved);
    fputs("\n", tty);
  }
  fclose(tty);
  if (!ok) {
    secure_zero(out, size);
    return false;
  }
  out[strcspn(out, "\r\n")] = 0;
  return true;
}
