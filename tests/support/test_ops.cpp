/*
 * TestOps stands in for the user interface while a test runs: the constructor installs it as the
 * user ops and the destructor removes it, and both reset the break state and the password cache.
 * It formats each message the core shows into lines, and error messages also into errors. It
 * answers password, replace and next-volume prompts from its public fields and counts how often
 * each was asked.
 */
#include "support/test_ops.h"

#include <cstring>

#include "platform/error_state.h"
#include "platform/text.h"
#include "ui/messages.h"

TestOps::TestOps() {
  set_user_ops(this);
  break_state = 0;
  error_count = 0;
  clear_password_cache();
  ResetExitCode();
}

TestOps::~TestOps() {
  set_user_ops(nullptr);
  break_state = 0;
  clear_password_cache();
}

bool TestOps::has_error(const std::string& text) const {
  for (const std::string& line : errors)
    if (line == text) return true;
  return false;
}

bool TestOps::show_message(MessageId id, const char* argument, bool is_error) {
  char text[FORMAT_LIMIT];
  // A message that cannot be formatted is recorded nowhere.
  if (!format_message(text, id, argument)) return false;
  lines.push_back(text);
  if (is_error) errors.push_back(text);
  return true;
}

int TestOps::ask_password(char* out, const char*) {
  password_questions++;
  if (password.empty()) return 0;
  strncpy(out, password.c_str(), PASSWORD_SIZE - 1);
  // strncpy leaves no terminator when the password fills the limit, so one is set here.
  out[PASSWORD_SIZE - 1] = 0;
  return 1;
}

ReplaceAnswer TestOps::ask_replace(char* name, u32, u32) {
  replace_questions++;
  if (replace_answer == ReplaceAnswer::RENAME) copy_text(name, rename_to.c_str(), NAME_SIZE);
  return replace_answer;
}

int TestOps::ask_next_volume(char* name) {
  next_volume_questions.push_back(name);
  // A prompt that keeps failing must not keep the core asking.
  if (next_volume_questions.size() > 10) return 0;
  if (next_volume_answers.empty()) return next_volume_result;
  std::string answer = next_volume_answers.front();
  next_volume_answers.erase(next_volume_answers.begin());
  // An empty scripted answer cancels the prompt.
  if (answer.empty()) return 0;
  copy_text(name, answer.c_str(), NAME_SIZE);
  return 1;
}
