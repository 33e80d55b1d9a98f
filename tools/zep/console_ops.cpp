/*
 * Implements the console side of the user callbacks: messages, progress, and the password,
 * next-volume and overwrite prompts. The constructor registers the object as the active handler
 * and sets up output and the progress line. The destructor clears the line, wipes the preset
 * password and unregisters the object. load_password_source has to run before any password request
 * for a file or environment password to be used. The terminal prompts end the run if Ctrl-C
 * arrived while they were waiting.
 */
#include "console_ops.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>

#include "interrupt_cleanup.h"
#include "platform/error_state.h"
#include "platform/file.h"
#include "platform/memory.h"
#include "platform/os.h"
#include "platform/terminal.h"
#include "platform/text.h"
#include "progress_line.h"
#include "report.h"
#include "ui/messages.h"

namespace {

// A Ctrl-C at a prompt ends the run as one during the work does.
void end_if_interrupted() {
  // A non-zero break_state ends the process with the user-break code, instead of letting the
  // prompt's answer be taken as a reply.
  if (break_state != 0) FatalExit(EXIT_USER_BREAK);
}

}  // namespace

ConsoleOps::ConsoleOps(const Arguments& arguments) : arguments_(arguments), overwrite_(arguments.overwrite) {
  set_user_ops(this);
  set_output_level(arguments.quiet, arguments.verbose);
  // The progress line is drawn only when stderr is a terminal and --quiet is off, so redirected
  // output gets no progress text.
  progress_line().enable(!arguments.quiet && stderr_is_terminal());
}

ConsoleOps::~ConsoleOps() {
  progress_line().clear();
  secure_zero(&preset_password_[0], preset_password_.size());
  set_user_ops(nullptr);
}

void ConsoleOps::finish_after_fatal() {
  progress_line().clear();
  // Clears the progress line, then removes the outputs that the run left unfinished.
  remove_unfinished_outputs();
}

bool ConsoleOps::load_password_source() {
  if (!arguments_.password_file.empty()) {
    std::ifstream in(arguments_.password_file, std::ios::binary);
    // Only the first line of the file is the password; a file that cannot be opened, or an empty
    // one, is an error.
    if (!in || !std::getline(in, preset_password_)) {
      print_error("cannot read the password file " + arguments_.password_file);
      return false;
    }
    // A file saved with CRLF line ends would otherwise leave a trailing '\r' in the password.
    if (!preset_password_.empty() && preset_password_.back() == '\r') preset_password_.pop_back();
    have_preset_ = true;
  } else if (!arguments_.password_env.empty()) {
    const char* value = std::getenv(arguments_.password_env.c_str());
    if (!value) {
      print_error("the environment variable " + arguments_.password_env + " is not set");
      return false;
    }
    preset_password_ = value;
    have_preset_ = true;
  }
  // PASSWORD_SIZE includes the terminator, so the longest password accepted has PASSWORD_SIZE - 1
  // characters. Without a preset the string is empty and passes.
  if (preset_password_.size() >= PASSWORD_SIZE) {
    print_error("the password is longer than " + std::to_string(PASSWORD_SIZE - 1) + " characters");
    return false;
  }
  return true;
}

bool ConsoleOps::new_password(std::string& out) {
  if (have_preset_) {
    out = preset_password_;
  } else {
    char first[PASSWORD_SIZE], second[PASSWORD_SIZE];
    bool read = read_terminal_line("Password: ", first, sizeof first, false) &&
                read_terminal_line("Repeat the password: ", second, sizeof second, false);
    // Both buffers are wiped whatever the outcome, before a possible exit on Ctrl-C, so the typed
    // text is cleared first.
    bool same = read && strcmp(first, second) == 0;
    if (same) out = first;
    secure_zero(first, sizeof first);
    secure_zero(second, sizeof second);
    end_if_interrupted();
    if (!read) print_error("no terminal to ask for the password");
    if (read && !same) print_error("the passwords differ");
    if (!same) return false;
  }
  // A preset password can be empty too, for example from an empty environment variable, and it is
  // refused here as well.
  if (out.empty()) print_error("the password is empty");
  return !out.empty();
}

bool ConsoleOps::show_message(MessageId id, const char* argument, bool is_error) {
  std::string name = argument ? shown_name(argument) : "";
  bool testing = arguments_.command == "test";
  // MSG_EXTRACTING starts a new entry and resets the flag that lets each failed entry be counted
  // only once.
  if (id == MSG_EXTRACTING) {
    in_entry_ = true;
    entry_failed_ = false;
    print_file_note((testing ? "Testing " : "Extracting ") + name);
    return true;
  }
  if (id == MSG_EXTRACTING_FROM) {
    print_file_note((testing ? "Testing " : "Extracting from ") + name);
    return true;
  }
  // A missing password has its own message; every entry it stops needs no other.
  if (id == MSG_WRONG_PASSWORD && password_missing_) return true;
  char text[FORMAT_LIMIT];
  if (!format_message(text, id, argument ? name.c_str() : nullptr)) return false;
  if (!is_error) {
    print_file_note(text);
    return true;
  }
  // The first error in an entry counts it and sets entry_failed_, so later errors in the same
  // entry add nothing. Errors outside an entry leave entry_failed_ false.
  if (in_entry_ && !entry_failed_) failed_entries_++;
  entry_failed_ = in_entry_;
  print_error(message_style(text));
  return true;
}

void ConsoleOps::show_progress(u64 total, u64 processed, u64, u64) {
  progress_line().update(arguments_.command == "test" ? "Testing" : "Extracting", processed, total);
}

void ConsoleOps::track_packing(File* source, u64 done, u64 total) {
  packing_source_ = source;
  packing_done_ = done;
  packing_total_ = total;
}

// The amount shown is the bytes finished before this source, as recorded by track_packing, plus
// the current read position in it.
void ConsoleOps::pump_one_message() {
  if (packing_source_ && packing_source_->is_open())
    progress_line().update("Packing", packing_done_ + u64(packing_source_->tell()), packing_total_);
}

int ConsoleOps::ask_password(char* out, const char* file_name) {
  if (have_preset_) {
    copy_text(out, preset_password_.c_str(), PASSWORD_SIZE);
    return 1;
  }
  // With -p the prompt is tried even when stdin is not a terminal; otherwise a non-interactive run
  // fails here instead of waiting.
  if (!arguments_.password_prompt && !stdin_is_terminal()) {
    // Said once; the run ends with the code of a refused password.
    if (!password_missing_)
      print_error(shown_name(file_name) +
                  " is encrypted: give the password with -p, --password-file or --password-env");
    password_missing_ = true;
    SetExitCode(EXIT_USER_BREAK);
    // Returns -1 here, 1 after an answer is read, and 0 when the terminal read fails.
    return -1;
  }
  progress_line().clear();
  char prompt[NAME_SIZE + 64];
  format(prompt, "Enter password for %s: ", shown_name(file_name).c_str());
  bool answered = read_terminal_line(prompt, out, PASSWORD_SIZE, false);
  end_if_interrupted();
  return answered ? 1 : 0;
}

int ConsoleOps::ask_next_volume(char* name) {
  if (!stdin_is_terminal()) {
    print_error("the next volume " + shown_name(name) + " is missing");
    return 0;
  }
  progress_line().clear();
  char prompt[NAME_SIZE + 96];
  format(prompt, "Next volume %s is required: press Enter, type its path, or q to cancel: ", name);
  char answer[NAME_SIZE];
  bool answered = read_terminal_line(prompt, answer, sizeof answer, true);
  end_if_interrupted();
  if (!answered || strcmp(answer, "q") == 0) return 0;
  // An empty answer (just Enter) keeps the proposed name; a typed path replaces it, cut to
  // NAME_SIZE.
  if (answer[0]) copy_text(name, answer, NAME_SIZE);
  return 1;
}

ReplaceAnswer ConsoleOps::ask_replace(char* name, u32, u32) {
  // An earlier [A]ll or [N]one answer changes overwrite_, so it applies to every later file
  // without asking.
  if (overwrite_ == Overwrite::ALWAYS) return ReplaceAnswer::REPLACE;
  // Without a terminal nothing is replaced unless the options say so.
  if (overwrite_ == Overwrite::NEVER || !stdin_is_terminal()) return ReplaceAnswer::SKIP;
  progress_line().clear();
  char prompt[NAME_SIZE + 96];
  format(prompt, "%s exists. Replace? [y]es, [n]o, [A]ll, [N]one, [r]ename, [q]uit: ", shown_name(name).c_str());
  for (;;) {
    char reply[16];
    bool answered = read_terminal_line(prompt, reply, sizeof reply, true);
    end_if_interrupted();
    if (!answered) return ReplaceAnswer::CANCEL;
    switch (reply[0]) {
      case 'y':
        return ReplaceAnswer::REPLACE;
      case 'n':
      // An empty reply, just Enter, counts as no.
      case 0:
        return ReplaceAnswer::SKIP;
      case 'A':
        overwrite_ = Overwrite::ALWAYS;
        return ReplaceAnswer::REPLACE;
      case 'N':
        overwrite_ = Overwrite::NEVER;
        return ReplaceAnswer::SKIP;
      case 'q':
        return ReplaceAnswer::CANCEL;
      case 'r': {
        char renamed[NAME_SIZE];
        if (read_terminal_line("New name: ", renamed, sizeof renamed, true) && renamed[0]) {
          copy_text(name, renamed, NAME_SIZE);
          return ReplaceAnswer::RENAME;
        }
        // An unread or empty new name falls through to ask again, as any unknown letter does.
        break;
      }
    }
  }
}
