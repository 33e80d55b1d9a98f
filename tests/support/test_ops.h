// A UserOps that records what the core shows and answers from a script.
#pragma once

#include <string>
#include <vector>

#include "platform/user_ops.h"

class TestOps : public UserOps {
 public:
  TestOps();
  ~TestOps() override;

  std::vector<std::string> lines;   // every log line
  std::vector<std::string> errors;  // error lines only
  std::string password;             // answer to ask_password; empty refuses
  int password_questions = 0;
  ReplaceAnswer replace_answer = ReplaceAnswer::SKIP;
  std::string rename_to;  // the name given with RENAME
  int replace_questions = 0;
  // Answers to the next-volume prompt, one per question: a name confirms it,
  // "" cancels; once used up, the prompt answers next_volume_result.
  std::vector<std::string> next_volume_answers;
  int next_volume_result = 0;
  std::vector<std::string> next_volume_questions;  // the names shown

  bool has_error(const std::string& text) const;

  bool show_message(MessageId id, const char* argument, bool is_error) override;
  void show_progress(u64, u64, u64, u64) override {}
  void pump_one_message() override {}
  int ask_password(char* out, const char* file_name) override;
  int ask_next_volume(char* name) override;
  ReplaceAnswer ask_replace(char* name, u32, u32) override;
  bool ask_write_retry(const char*) override { return false; }
  void finish_after_fatal() override {}
};
