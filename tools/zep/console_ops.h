// zep's front end: log lines on the console, a progress line on a terminal,
// and questions asked on the terminal or answered from the options.
#pragma once

#include <string>

#include "arguments.h"
#include "platform/user_ops.h"

class File;

class ConsoleOps : public UserOps {
 public:
  explicit ConsoleOps(const Arguments& arguments);
  ~ConsoleOps() override;

  bool show_message(MessageId id, const char* argument, bool is_error) override;
  void show_progress(u64 total, u64 processed, u64 file_size, u64 file_written) override;
  void pump_one_message() override;
  int ask_password(char* out, const char* file_name) override;
  int ask_next_volume(char* name) override;
  ReplaceAnswer ask_replace(char* name, u32 size, u32 dos_time) override;
  bool ask_write_retry(const char*) override { return false; }
  // Runs the registered clean-up: partial outputs, spool files.
  void finish_after_fatal() override;

  // Reads the password from its file or variable when the options name one;
  // false (with a message) when that source cannot be read.
  bool load_password_source();
  // The password to encrypt with: from the file or variable, or asked twice
  // on the terminal. False (with a message) when none can be had.
  bool new_password(std::string& out);
  bool has_password_source() const { return have_preset_ || arguments_.password_prompt; }

  // Packing: the progress line follows source, read so far, after done bytes of total.
  void track_packing(File* source, u64 done, u64 total);
  // Entries of an extraction or test that had an error line.
  unsigned failed_entries() const { return failed_entries_; }

 private:
  const Arguments& arguments_;
  Overwrite overwrite_;
  std::string preset_password_;
  bool have_preset_ = false;
  bool password_missing_ = false;
  // Whether an entry is being extracted or tested, and whether it already failed.
  bool in_entry_ = false;
  bool entry_failed_ = false;
  unsigned failed_entries_ = 0;
  File* packing_source_ = nullptr;
  u64 packing_done_ = 0, packing_total_ = 0;
};
