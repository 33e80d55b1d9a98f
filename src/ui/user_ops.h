// The operations through which the extraction core reaches the user.
//
// The core calls the free functions below; they keep the rules that every front
// end shares (stop checks, error counting, message texts) and hand the visible
// part to the installed UserOps: the installer's dialogs or zep's console.
#pragma once

#include "platform/base.h"

class UserOps {
 public:
  virtual ~UserOps() = default;
  // One line of the message log; errors are shown in error style.
  virtual void show_line(const char* text, bool is_error) = 0;
  virtual void show_progress(u64 total, u64 processed, u64 file_size, u64 file_written) = 0;
  // Processes at most one pending window message.
  virtual void pump_one_message() = 0;
  // Asks for a password into out (PASSWORD_SIZE bytes): 1 answered, 0 refused,
  // -1 when no question could be asked.
  virtual int ask_password(char* out, const char* file_name) = 0;
  // 1 when a (possibly edited) name was confirmed, 0 on cancel.
  virtual int ask_next_volume(char* name) = 0;
  // Sets answer to 'Y', 'N', 'R' (name then holds the new name) or 'C';
  // leaves it unchanged when no question could be asked.
  virtual void ask_replace(char* answer, char* name, u32 size, u32 dos_time) = 0;
  // After a failed write: true to retry it.
  virtual bool ask_write_retry(const char* message) = 0;
  // A fatal error ends the run: let the user see the log before the process ends.
  virtual void finish_after_fatal() = 0;
};

void set_user_ops(UserOps* ops);
UserOps& user_ops();

constexpr int PASSWORD_SIZE = 128;

// 0 running, 1 stop requested, 2 start dialog closed.
extern int break_state;
// Error lines written so far.
extern int error_count;

// Writes nothing while break_state is set or when the format is empty.
void log_error(const char* format, ...);
// No stop check; a null format only counts an error.
void log_error_always(const char* format, ...);
void log_message(const char* format, ...);
// "Extracting %s" or "Skipping %s"; false once the user asked to stop.
bool report_file(const char* name, bool skipped);
void report_progress(u64 total, u64 processed, u64 file_size, u64 file_written);
void pump_one_message();
// Asks once per run: a non-empty answer is cached and reused; a refusal
// requests a stop. True when out holds a non-empty password.
bool ask_password(char* out, const char* file_name);
// Forgets the cached password (zeroed).
void clear_password_cache();
int ask_next_volume(char* name);
void ask_replace(char* answer, char* name, u32 size, u32 dos_time);
void finish_after_fatal();

// The periodic check of long operations: after the first 100 ms it ends the
// program with the user-break code once a stop was requested, and otherwise
// lets one window message through.
void keep_responsive();
