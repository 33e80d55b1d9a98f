// Fuzz target for the installer script: the input is a script. It is read
// line by line, field by field and block by block, and the passes that only
// change settings run on it; the passes that act on the system do not.
#include <stdint.h>
#include <string.h>

#include <vector>

#include "platform/memory.h"
#include "platform/user_ops.h"
#include "script/destination.h"
#include "script/program_runner.h"
#include "script/script_dialog.h"
#include "script/script_pass.h"
#include "script/script_reader.h"
#include "script/settings.h"
#include "script/shortcut.h"
#include "script/temp_folder.h"

namespace {

class NoDialog : public ScriptDialog {
  void set_caption(const char*) override {}
  void set_destination(const char*) override {}
  void add_destination_choice(const char*) override {}
  bool ask_yes_no(const char*, const char*) override { return false; }
  void end(int) override {}
  bool is_visible() override { return false; }
  void set_visible(bool) override {}
};

bool nothing_exists(const char*) { return false; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::vector<char> script(data, data + size);
  script.push_back(0);
  static char line[SCRIPT_LINE_SIZE], value[SCRIPT_LINE_SIZE], a[SCRIPT_LINE_SIZE], b[SCRIPT_LINE_SIZE];
  static ScriptFields fields;
  static ProgramCommand command;
  bool equals;
  for (const char* p = script.data(); (p = read_raw_script_line(p, line, value, &equals));) {
    split_script_fields(value, fields);
    split_program_command(value, " -s", command);
    split_shortcut_source(fields.field[1], nothing_exists, a, b);
    split_temp_question(value, a, b);
    unescape_message(a);
    char path[NAME_SIZE];
    resolve_destination(value, "C:\\Program Files", path);
    registry_value_name(path, a);
    mem_free(read_text_block(p));
  }
  NoDialog dialog;
  reset_script_settings();
  break_state = 0;
  for (ScriptPass pass : {PASS_FLAGS, PASS_DISPLAY, PASS_LICENSE}) run_script_pass(&dialog, script.data(), pass);
  reset_script_settings();
  return 0;
}
