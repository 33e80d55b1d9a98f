#include "console_ops.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>

#include "platform/memory.h"
#include "platform/os.h"
#include "platform/terminal.h"
#include "platform/text.h"
#include "ui/messages.h"

namespace {

// Progress appears only for runs that last longer than this.
constexpr u32 PROGRESS_DELAY_MS = 1000;
constexpr int BAR_WIDTH = 40;

}  // namespace

ConsoleOps::ConsoleOps(const Arguments& arguments) : arguments_(arguments), overwrite_(arguments.overwrite) {
  set_user_ops(this);
}

ConsoleOps::~ConsoleOps() {
  clear_progress();
  secure_zero(&preset_password_[0], preset_password_.size());
  set_user_ops(nullptr);
}

bool ConsoleOps::load_password_source() {
  if (!arguments_.password_file.empty()) {
    std::ifstream in(arguments_.password_file, std::ios::binary);
    if (!in || !std::getline(in, preset_password_)) {
      std::fprintf(stderr, "zep: cannot read the password file %s\n", arguments_.password_file.c_str());
      return false;
    }
    if (!preset_password_.empty() && preset_password_.back() == '\r') preset_password_.pop_back();
    have_preset_ = true;
  } else if (!arguments_.password_env.empty()) {
    const char* value = std::getenv(arguments_.password_env.c_str());
    if (!value) {
      std::fprintf(stderr, "zep: the environment variable %s is not set\n", arguments_.password_env.c_str());
      return false;
    }
    preset_password_ = value;
    have_preset_ = true;
  }
  if (preset_password_.size() >= PASSWORD_SIZE) {
    std::fprintf(stderr, "zep: the password is longer than %d characters\n", PASSWORD_SIZE - 1);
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
    bool same = read && strcmp(first, second) == 0;
    if (same) out = first;
    secure_zero(first, sizeof first);
    secure_zero(second, sizeof second);
    if (!read) std::fprintf(stderr, "zep: no terminal to ask for the password\n");
    if (read && !same) std::fprintf(stderr, "zep: the passwords differ\n");
    if (!same) return false;
  }
  if (out.empty()) std::fprintf(stderr, "zep: the password is empty\n");
  return !out.empty();
}

void ConsoleOps::clear_progress() {
  if (!progress_shown_) return;
  std::fprintf(stderr, "\r%*s\r", BAR_WIDTH + 8, "");
  progress_shown_ = false;
}

bool ConsoleOps::show_message(MessageId id, const char* argument, bool is_error) {
  char text[FORMAT_LIMIT];
  if (!format_message(text, id, argument)) return false;
  clear_progress();
  if (is_error)
    std::fprintf(stderr, "zep: %s\n", text);
  else if (!arguments_.quiet)
    std::printf("%s\n", text);
  std::fflush(stdout);
  return true;
}

void ConsoleOps::show_progress(u64 total, u64 processed, u64, u64) {
  if (arguments_.quiet || !stderr_is_terminal() || total == 0) return;
  u32 now = os::tick_count();
  if (!progress_started_) progress_started_ = now ? now : 1;
  if (now - progress_started_ < PROGRESS_DELAY_MS) return;
  int percent = int(processed >= total ? 100 : processed * 100 / total);
  if (percent == last_percent_ && progress_shown_) return;
  last_percent_ = percent;
  int filled = percent * BAR_WIDTH / 100;
  std::fprintf(stderr, "\r[%.*s%*s] %3d%%", filled, "########################################", BAR_WIDTH - filled, "",
               percent);
  std::fflush(stderr);
  progress_shown_ = true;
}

int ConsoleOps::ask_password(char* out, const char* file_name) {
  if (have_preset_) {
    copy_text(out, preset_password_.c_str(), PASSWORD_SIZE);
    return 1;
  }
  if (!arguments_.password_prompt && !stdin_is_terminal()) return -1;
  clear_progress();
  char prompt[NAME_SIZE + 64];
  format(prompt, "Enter password for %s: ", file_name);
  return read_terminal_line(prompt, out, PASSWORD_SIZE, false) ? 1 : 0;
}

int ConsoleOps::ask_next_volume(char* name) {
  if (!stdin_is_terminal()) {
    clear_progress();
    std::fprintf(stderr, "zep: the next volume %s is missing\n", name);
    return 0;
  }
  clear_progress();
  char prompt[NAME_SIZE + 96];
  format(prompt, "Next volume %s is required: press Enter, type its path, or q to cancel: ", name);
  char answer[NAME_SIZE];
  if (!read_terminal_line(prompt, answer, sizeof answer, true) || strcmp(answer, "q") == 0) return 0;
  if (answer[0]) copy_text(name, answer, NAME_SIZE);
  return 1;
}

ReplaceAnswer ConsoleOps::ask_replace(char* name, u32, u32) {
  if (overwrite_ == Overwrite::ALWAYS) return ReplaceAnswer::REPLACE;
  // Without a terminal nothing is replaced unless the options say so.
  if (overwrite_ == Overwrite::NEVER || !stdin_is_terminal()) return ReplaceAnswer::SKIP;
  clear_progress();
  char prompt[NAME_SIZE + 96];
  format(prompt, "%s exists. Replace? [y]es, [n]o, [A]ll, [N]one, [r]ename, [q]uit: ", name);
  for (;;) {
    char reply[16];
    if (!read_terminal_line(prompt, reply, sizeof reply, true)) return ReplaceAnswer::CANCEL;
    switch (reply[0]) {
      case 'y':
        return ReplaceAnswer::REPLACE;
      case 'n':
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
        break;
      }
    }
  }
}
