/*
 * The user-facing side of extraction that does not depend on the front end. The free functions
 * check break_state, count errors and fetch message texts, then forward to the UserOps chosen by
 * set_user_ops, or to SilentOps until one is chosen. break_state is set here by a refused password
 * and read by every stop check.
 */
#include "ui/user_ops.h"

#include <stdarg.h>

#include "driver/error_state.h"
#include "platform/memory.h"
#include "platform/os.h"
#include "platform/text.h"
#include "ui/messages.h"

int break_state = 0;
int error_count = 0;

namespace {

// Used until a front end installs itself: says nothing and refuses every question.
class SilentOps : public UserOps {
  void show_line(const char*, bool) override {}
  void show_progress(u64, u64, u64, u64) override {}
  void pump_one_message() override {}
  // -1 means no question could be asked, so ask_password fails without requesting a stop.
  int ask_password(char*, const char*) override { return -1; }
  int ask_next_volume(char*) override { return 0; }
  void ask_replace(char*, char*, u32, u32) override {}
  bool ask_write_retry(const char*) override { return false; }
  void finish_after_fatal() override {}
};

SilentOps silent_ops;
char password_cache[PASSWORD_SIZE];
UserOps* current_ops = &silent_ops;

void write_error_line(const char* format, va_list args) {
  // The OS error is saved before the line is formatted and shown, since that may change it. It is
  // restored afterwards so the caller can still read it; a zero error is not restored.
  u32 saved_error = os::last_error();
  char line[FORMAT_LIMIT];
  format_v(line, format, args);
  current_ops->show_line(line, true);
  error_count++;
  if (saved_error) os::set_last_error(saved_error);
}

}  // namespace

// A null pointer returns to the silent operations, so current_ops is never null.
void set_user_ops(UserOps* ops) { current_ops = ops ? ops : &silent_ops; }
UserOps& user_ops() { return *current_ops; }

void log_error(const char* format, ...) {
  if (break_state != 0 || !format || !*format) return;
  va_list args;
  va_start(args, format);
  write_error_line(format, args);
  va_end(args);
}

void log_error_always(const char* format, ...) {
  if (!format) {
    error_count++;
    return;
  }
  if (!*format) return;
  va_list args;
  va_start(args, format);
  write_error_line(format, args);
  va_end(args);
}

void log_message(const char* format, ...) {
  char line[FORMAT_LIMIT];
  va_list args;
  va_start(args, format);
  format_v(line, format, args);
  va_end(args);
  current_ops->show_line(line, false);
}

bool report_file(const char* name, bool skipped) {
  // The loaded message is the format and name its argument. Pumping one message lets a stop
  // request be handled before break_state is read.
  log_message(load_message(skipped ? MSG_SKIPPING : MSG_EXTRACTING), name);
  current_ops->pump_one_message();
  return break_state == 0;
}

void report_progress(u64 total, u64 processed, u64 file_size, u64 file_written) {
  current_ops->show_progress(total, processed, file_size, file_written);
  current_ops->pump_one_message();
}

void pump_one_message() { current_ops->pump_one_message(); }

bool ask_password(char* out, const char* file_name) {
  // Only an empty cache asks. Once a password is cached, every later call reuses it without
  // asking.
  if (!password_cache[0]) {
    int answer = current_ops->ask_password(password_cache, file_name);
    // A refusal (0) and an unasked question (-1) both wipe whatever was written into the cache;
    // only a refusal sets break_state.
    if (answer <= 0) {
      secure_zero(password_cache, sizeof password_cache);
      out[0] = 0;
      if (answer == 0) break_state = 1;
      return false;
    }
    // Forces termination in case the front end filled the whole buffer.
    password_cache[PASSWORD_SIZE - 1] = 0;
  }
  copy_text(out, password_cache, PASSWORD_SIZE);
  // An answered but empty password returns false, and the next call asks again because the cache
  // stays empty.
  return out[0] != 0;
}

void clear_password_cache() { secure_zero(password_cache, sizeof password_cache); }

int ask_next_volume(char* name) { return current_ops->ask_next_volume(name); }

void ask_replace(char* answer, char* name, u32 size, u32 dos_time) {
  current_ops->ask_replace(answer, name, size, dos_time);
}

void finish_after_fatal() { current_ops->finish_after_fatal(); }

void keep_responsive() {
  static bool started = false;
  static u32 start_tick = 0;
  if (!started) {
    started = true;
    start_tick = os::tick_count();
  }
  // The 100 ms count from the very first call, not from each call. The u32 subtraction stays
  // correct when the tick counter wraps.
  if (os::tick_count() - start_tick < 100) return;
  if (break_state != 0) {
    SetExitCode(EXIT_USER_BREAK);
    // A requested stop ends the process here instead of returning.
    FatalExit(EXIT_USER_BREAK);
  }
  current_ops->pump_one_message();
}
