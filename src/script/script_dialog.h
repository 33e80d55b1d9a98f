// What the script's commands change in the dialog that runs a pass: the start
// dialog (or the license dialog in PASS_LICENSE). Front ends implement it;
// run_script_pass takes none in PASS_SETUP, after the dialog closed.
#pragma once

class ScriptDialog {
 public:
  virtual ~ScriptDialog() = default;
  virtual void set_caption(const char* text) = 0;
  // The destination field's text, and an entry of its drop-down list.
  virtual void set_destination(const char* text) = 0;
  virtual void add_destination_choice(const char* text) = 0;
  // The TempMode question with Yes and No: true for Yes.
  virtual bool ask_yes_no(const char* question, const char* title) = 0;
  // Ends the dialog with the given result.
  virtual void end(int result) = 0;
  // Hidden while a started program is waited for.
  virtual bool is_visible() = 0;
  virtual void set_visible(bool visible) = 0;
};
