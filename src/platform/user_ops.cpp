/*
 * Holds the one installed UserOps, which falls back to a silent one, and the shared run state:
 * break_state, error_count and the password cache. The free functions apply the common rules
 * around each call, such as the stop check, error counting and caching, before handing the visible
 * part to the front end.
 */
#include "platform/user_ops.h"

#include "platform/error_state.h"
#include "platform/memory.h"
#include "platform/os.h"
#include "platform/text.h"

int break_state = 0;
int error_count = 0;

namespace {

// Used until a front end installs itself: says nothing and refuses every question.
class SilentOps : public UserOps {
  // Returning true here means errors are still counted while no front end is installed.
  bool show_message(MessageId, const char*, bool) override { return true; }
  void show_progress(u64, u64, u64, u64) override {}
  void pump_one_message() override {}
  // The answer -1 refuses the password without requesting a stop.
  int ask_password(char*, const char*) override { return -1; }
  int ask_next_volume(char*) override { return 0; }
  ReplaceAnswer ask_replace(char*, u32, u32) override { return ReplaceAnswer::SKIP; }
  bool ask_write_retry(const char*) override { return false; }
  void finish_after_fatal() override {}
};

SilentOps silent_ops;
char password_cache[PASSWORD_SIZE];
UserOps* current_ops = &silent_ops;

// Showing a line must not change the error a caller is about to inspect.
void write_error_line(MessageId id, const char* argument) {
  u32 saved_error = os::last_error();
  // Only lines actually shown add to error_count.
  if (current_ops->show_message(id, argument, true)) error_count++;
  // The saved error is restored only when it was non-zero. A zero leaves whatever the front end
  // set.
  if (saved_error) os::set_last_error(saved_error);
}

}  // namespace

void set_user_ops(UserOps* ops) { current_ops = ops ? ops : &silent_ops; }
UserOps& user_ops() { return *current_ops; }

void log_error(MessageId id, const char* argument) {
  if (break_state == 0) write_error_line(id, argument);
}

void log_error_always(MessageId id, const char* argument) { write_error_line(id, argument); }

void count_error() { error_count++; }

void log_message(MessageId id, const char* argument) { current_ops->show_message(id, argument, false); }

bool report_file(const char* name, bool skipped) {
  log_message(skipped ? MSG_SKIPPING : MSG_EXTRACTING, name);
  current_ops->pump_one_message();
  return break_state == 0;
}

void report_progress(u64 total, u64 processed, u64 file_size, u64 file_written) {
  current_ops->show_progress(total, processed, file_size, file_written);
  current_ops->pump_one_message();
}

void pump_one_message() { current_ops->pump_one_message(); }

bool ask_password(char* out, const char* file_name) {
  // Only an empty cache asks. A refusal (0) sets break_state to 1, while -1 does not, and the
  // buffer is zeroed in both cases.
  if (!password_cache[0]) {
    int answer = current_ops->ask_password(password_cache, file_name);
    if (answer <= 0) {
      secure_zero(password_cache, sizeof password_cache);
      out[0] = 0;
      if (answer == 0) break_state = 1;
      return false;
    }
    // Forces termination whatever the front end wrote.
    password_cache[PASSWORD_SIZE - 1] = 0;
  }
  copy_text(out, password_cache, PASSWORD_SIZE);
  return out[0] != 0;
}

void clear_password_cache() { secure_zero(password_cache, sizeof password_cache); }

int ask_next_volume(char* name) { return current_ops->ask_next_volume(name); }

ReplaceAnswer ask_replace(char* name, u32 size, u32 dos_time) { return current_ops->ask_replace(name, size, dos_time); }

void finish_after_fatal() { current_ops->finish_after_fatal(); }

void keep_responsive() {
  static bool started = false;
  static u32 start_tick = 0;
  if (!started) {
    started = true;
    start_tick = os::tick_count();
  }
  // The unsigned tick difference stays correct across counter wraparound. start_tick is never
  // moved, so after the first 100 ms every call checks and pumps.
  if (os::tick_count() - start_tick < 100) return;
  end_if_stopped();
  current_ops->pump_one_message();
}

void end_if_stopped() {
  if (break_state == 0) return;
  // The exit code is set before FatalExit, and both use EXIT_USER_BREAK.
  SetExitCode(EXIT_USER_BREAK);
  FatalExit(EXIT_USER_BREAK);
}
