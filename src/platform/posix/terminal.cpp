/*
 * Answers questions about the process's terminal: whether each standard stream is one, how wide
 * the terminal behind stderr is, and a prompted line read from /dev/tty with echo optionally off.
 * read_terminal_line opens the controlling terminal and writes the prompt. It turns echo off when
 * asked, reads through read_line, then restores the saved settings before closing. read_line polls
 * in 200 ms steps and gives up once break_state is nonzero. On any failure the caller's buffer is
 * wiped with secure_zero.
 */
#include "platform/terminal.h"

#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <string.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include "platform/memory.h"
#include "platform/user_ops.h"

namespace {

// Reads up to a line end. Waits in short polls rather than one blocking read
// so that a Ctrl-C, which only sets break_state, ends the wait at once.
bool read_line(int fd, char* out, size_t size) {
  size_t length = 0;
  for (;;) {
    // Checked before each poll, so a break is noticed within about 200 ms.
    if (break_state != 0) return false;
    pollfd waiting = {fd, POLLIN, 0};
    int ready = poll(&waiting, 1, 200);
    if (ready < 0 && errno != EINTR) return false;
    if (ready <= 0) continue;
    char c;
    ssize_t got = read(fd, &c, 1);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) return false;
    if (c == '\n') break;
    // Characters beyond size - 1 are read and dropped, so the whole line is still consumed.
    if (length + 1 < size) out[length++] = c;
  }
  out[length] = 0;
  return true;
}

}  // namespace

bool stdin_is_terminal() { return isatty(0); }
bool stdout_is_terminal() { return isatty(1); }
bool stderr_is_terminal() { return isatty(2); }

int terminal_columns() {
  winsize size;
  // The width falls back to 80 when stderr is not a terminal or reports no width.
  if (ioctl(2, TIOCGWINSZ, &size) == 0 && size.ws_col > 0) return size.ws_col;
  return 80;
}

bool read_terminal_line(const char* prompt, char* out, size_t size, bool echo) {
  int tty = open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (tty < 0) return false;
  if (write(tty, prompt, strlen(prompt)) < 0) {
    close(tty);
    return false;
  }
  termios saved;
  bool restore = !echo && tcgetattr(tty, &saved) == 0;
  if (restore) {
    termios quiet = saved;
    quiet.c_lflag &= ~tcflag_t(ECHO);
    // TCSAFLUSH also discards input typed before the prompt.
    tcsetattr(tty, TCSAFLUSH, &quiet);
  }
  bool ok = read_line(tty, out, size);
  if (restore) {
    tcsetattr(tty, TCSAFLUSH, &saved);
    // A newline is written because the Enter key was not echoed.
    if (write(tty, "\n", 1) < 0) ok = false;
  }
  close(tty);
  if (!ok) {
    secure_zero(out, size);
    return false;
  }
  // Cuts the line at a carriage return, removing it and anything after it.
  out[strcspn(out, "\r")] = 0;
  return true;
}
