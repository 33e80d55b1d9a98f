// The settings of one extraction run.
#pragma once

#include "platform/memory.h"
#include "platform/string_list.h"
#include "platform/user_ops.h"

struct ExtractOptions {
  // 'X' extracts with the stored folder structure; 'T' tests without writing.
  char command = 'X';
  StringList masks;
  StringList archives;
  char dest_path[NAME_SIZE] = {};
  wchar dest_path_wide[NAME_SIZE] = {};
  char password[PASSWORD_SIZE] = {};
  bool restore_security = true;
  // Non-zero: the modification time is set; creation and access times are not.
  int set_mtime = 4;

  ExtractOptions() = default;
  ExtractOptions(const ExtractOptions&) = delete;
  ExtractOptions& operator=(const ExtractOptions&) = delete;
  ~ExtractOptions() { secure_zero(password, sizeof password); }
};
