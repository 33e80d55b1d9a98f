// The installer's front end until the dialogs exist: log lines go to the
// debugger output and every question is answered with cancel or skip.
#pragma once

#include "ui/user_ops.h"

class DebugLogOps : public UserOps {
 public:
  void show_line(const char* text, bool is_error) override;
  void show_progress(u64, u64, u64, u64) override {}
  void pump_one_message() override {}
  int ask_password(char*, const char*) override { return 0; }
  int ask_next_volume(char*) override { return 0; }
  void ask_replace(char* answer, char*, u32, u32) override { *answer = 'N'; }
  bool ask_write_retry(const char*) override { return false; }
  void finish_after_fatal() override {}
};
