// The operations through which the whole core reaches the user.
//
// Every layer reports by message id and asks its questions here. The free
// functions keep the rules every front end shares (stop checks, error
// counting, the password cache, the periodic responsiveness check) and hand
// the visible part to the installed UserOps: the installer's front end, zep's
// console, the tests' or the fuzzers'. Front ends turn ids into text.
#pragma once

#include "platform/base.h"
#include "platform/message_id.h"

constexpr int PASSWORD_SIZE = 128;

// What to do with an output file whose name is taken.
enum class ReplaceAnswer { REPLACE, SKIP, RENAME, CANCEL };

class UserOps {
 public:
  virtual ~UserOps() = default;
  // One line of the message log: the text of id, formatted with argument
  // (null for texts without one); errors are shown in error style. False
  // when the text is empty and nothing was shown.
  virtual bool show_message(MessageId id, const char* argument, bool is_error) = 0;
  virtual void show_progress(u64 total, u64 processed, u64 file_size, u64 file_written) = 0;
  // Processes at most one pending window message.
  virtual void pump_one_message() = 0;
  // Asks for a password into out (PASSWORD_SIZE bytes): 1 answered, 0 refused,
  // -1 when no question could be asked.
  virtual int ask_password(char* out, const char* file_name) = 0;
  // 1 when a (possibly edited) name was confirmed, 0 on cancel.
  virtual int ask_next_volume(char* name) = 0;
  // RENAME leaves the new name in name. SKIP when no question could be asked.
  virtual ReplaceAnswer ask_replace(char* name, u32 size, u32 dos_time) = 0;
  // After a failed write of the named file: true to retry it.
  virtual bool ask_write_retry(const char* name) = 0;
  // A fatal error ends the run: let the user see the log before the process ends.
  virtual void finish_after_fatal() = 0;
};

// Installs a front end; null restores the silent one, which shows nothing and
// refuses every question.
void set_user_ops(UserOps* ops);
UserOps& user_ops();

// 0 running, 1 stop requested, 2 start dialog closed.
extern int break_state;
// Error lines written so far.
extern int error_count;

// Writes nothing while break_state is set or when the text is empty.
void log_error(MessageId id, const char* argument = nullptr);
// The same without the stop check.
void log_error_always(MessageId id, const char* argument = nullptr);
// Counts an error that has no line of its own.
void count_error();
void log_message(MessageId id, const char* argument = nullptr);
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
ReplaceAnswer ask_replace(char* name, u32 size, u32 dos_time);
void finish_after_fatal();

// The periodic check of long operations: after the first 100 ms it ends the
// program with the user-break code once a stop was requested, and otherwise
// lets one window message through.
void keep_responsive();
// Ends the program with the user-break code when a stop was requested (the
// unfinished output is deleted); returns otherwise.
void end_if_stopped();
