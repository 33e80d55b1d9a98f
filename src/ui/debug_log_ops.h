// The installer's front end until the dialogs exist: log lines go to the
// debugger output and every question is answered with cancel or skip, the
// replace question as the script's Overwrite setting says.
#pragma once

#include "platform/user_ops.h"

class DebugLogOps : public UserOps {
 public:
  bool show_message(MessageId id, const char* argument, bool is_error) override;
  void show_progress(u64, u64, u64, u64) override {}
  void pump_one_message() override {}
  int ask_password(char*, const char*) override { return 0; }
  int ask_next_volume(char*) override { return 0; }
  // From the script's Overwrite setting; with no setting the file is kept.
  ReplaceAnswer ask_replace(char*, u32, u32) override;
  bool ask_write_retry(const char*) override { return false; }
  // A temporary folder goes even when the run ends on a fatal error.
  void finish_after_fatal() override;
};
