// Test helpers of the script tests: a recording dialog, and guards that point
// the temporary folder elsewhere and put the current folder back.
#pragma once

#include <stdlib.h>

#include <string>
#include <vector>

#include "platform/shell.h"
#include "script/script_dialog.h"

class RecordingDialog : public ScriptDialog {
 public:
  std::string caption, destination;
  std::vector<std::string> choices, questions;
  bool answer = true;
  int ended = -1;

  void set_caption(const char* text) override { caption = text; }
  void set_destination(const char* text) override { destination = text; }
  void add_destination_choice(const char* text) override { choices.push_back(text); }
  bool ask_yes_no(const char* question, const char* title) override {
    questions.push_back(std::string(question) + "|" + title);
    return answer;
  }
  void end(int result) override { ended = result; }
  bool is_visible() override { return false; }
  void set_visible(bool) override {}
};

// The system's temporary folder is folder while this lives.
class TemporaryFolderAt {
 public:
  explicit TemporaryFolderAt(const std::string& folder) {
    for (const char* name : NAMES) {
      saved_.push_back(value_of(name));
      os::set_environment_variable(name, folder.c_str());
    }
  }
  ~TemporaryFolderAt() {
    for (size_t i = 0; i < saved_.size(); i++) {
#ifndef _WIN32
      // An empty variable is not an unset one to the C++ library's temp_directory_path.
      if (saved_[i].empty()) {
        unsetenv(NAMES[i]);
        continue;
      }
#endif
      os::set_environment_variable(NAMES[i], saved_[i].c_str());
    }
  }

 private:
  static constexpr const char* NAMES[] = {"TMPDIR", "TMP", "TEMP"};
  static std::string value_of(const char* name) {
    std::string reference = std::string("%") + name + "%";
    char value[4096];
    if (!os::expand_environment(reference.c_str(), value, sizeof value) || reference == value) return "";
    return value;
  }
  std::vector<std::string> saved_;
};

// Puts the current folder back when the test leaves.
class CurrentFolderGuard {
 public:
  CurrentFolderGuard() { os::current_directory(saved_, sizeof saved_); }
  ~CurrentFolderGuard() { os::set_current_directory(saved_); }

 private:
  char saved_[4096];
};
