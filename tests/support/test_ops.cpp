#include "support/test_ops.h"

#include <cstring>

#include "driver/error_state.h"

TestOps::TestOps() {
  set_user_ops(this);
  break_state = 0;
  error_count = 0;
  clear_password_cache();
  ResetExitCode();
}

TestOps::~TestOps() {
  set_user_ops(nullptr);
  clear_password_cache();
}

bool TestOps::has_error(const std::string& text) const {
  for (const std::string& line : errors)
    if (line == text) return true;
  return false;
}

void TestOps::show_line(const char* text, bool is_error) {
  lines.push_back(text);
  if (is_error) errors.push_back(text);
}

int TestOps::ask_password(char* out, const char*) {
  password_questions++;
  if (password.empty()) return 0;
  strncpy(out, password.c_str(), PASSWORD_SIZE - 1);
  out[PASSWORD_SIZE - 1] = 0;
  return 1;
}

void TestOps::ask_replace(char* answer, char* name, u32, u32) {
  replace_questions++;
  if (replace_answer) *answer = replace_answer;
  if (replace_answer == 'R') strncpy(name, rename_to.c_str(), 1023);
}
