#include "script/program_runner.h"

#include "platform/dirs.h"
#include "platform/paths.h"
#include "platform/shell.h"
#include "platform/text.h"
#include "script/script_dialog.h"
#include "script/settings.h"

namespace {

// Copies [begin, end) into out of the given capacity, cut to fit.
void copy_part(char* out, size_t capacity, const char* begin, const char* end) {
  size_t length = size_t(end - begin);
  if (length >= capacity) length = capacity - 1;
  memcpy(out, begin, length);
  out[length] = 0;
}

// Waits for the started process with the dialog hidden; messages that
// arrive meanwhile are dropped, not dispatched.
void wait_for(os::Handle process, ScriptDialog* dialog) {
  bool hidden = dialog && dialog->is_visible();
  if (hidden) dialog->set_visible(false);
  os::wait_for_input_idle(process, 2000);
  while (!os::wait_for_process(process, 100)) os::discard_one_message();
  if (hidden) dialog->set_visible(true);
}

}  // namespace

void split_program_command(const char* command, const char* tail, ProgramCommand& out) {
  char full[PROGRAM_PARAMETERS_SIZE];
  copy_text(full, command, SCRIPT_LINE_SIZE);
  if (tail[0]) {
    if (tail[0] != ' ') append_text(full, " ", sizeof full);
    append_text(full, tail, sizeof full);
  }
  const char* start = full[0] == '"' ? full + 1 : full;
  const char* program_end = nullptr;  // where the program ends
  const char* parameters = nullptr;   // where the parameters begin
  for (char* p = full; *p; p++) {
    if (*p == '"') {
      char* closing = strchr(p + 1, '"');
      if (!closing) break;  // the whole command is the program
      *closing = ' ';
      p = closing;
    }
    if (*p == ' ') {
      program_end = p;
      parameters = p + 1;
      break;
    }
    if (p[1] == '/') {
      program_end = p + 1;
      parameters = p + 1;
      break;
    }
  }
  if (!program_end) program_end = full + strlen(full);
  // A program text that starts after its quote may end before it ("" alone).
  if (program_end < start) program_end = start;
  copy_part(out.program, sizeof out.program, start, program_end);
  copy_part(out.written, sizeof out.written, full, program_end);
  out.has_parameters = parameters != nullptr;
  copy_text(out.parameters, parameters ? parameters : "", sizeof out.parameters);
}

void run_program(const char* command, bool is_presetup, ScriptDialog* dialog) {
  ProgramCommand split;
  const char* tail = script_settings.command_tail;
  split_program_command(command, tail ? tail : "", split);
  const char* verb = extension_is(split.program, "inf") ? "Install" : nullptr;
  const char* program = split.program;
  char full[NAME_SIZE];
  if (file_exists(program, nullptr)) {
    full_path_name(program, full);
    program = full;
  } else if (is_presetup) {
    char with_exe[SCRIPT_LINE_SIZE + 4];
    copy_text(with_exe, split.program, sizeof with_exe);
    append_text(with_exe, ".exe", sizeof with_exe);
    if (!file_exists(with_exe, nullptr)) return;
    full_path_name(with_exe, full);
    program = full;
  }
  const char* parameters = split.has_parameters ? split.parameters : nullptr;
  os::Handle process = os::INVALID_HANDLE;
  if (!os::shell_execute(verb, program, parameters, true, &process) &&
      !os::shell_execute(verb, split.written, parameters, false, &process))
    return;
  if (script_settings.temp_mode || is_presetup) wait_for(process, dialog);
  os::close_process(process);
  // Programs the shell starts on a document's behalf get time to open it
  // before the folder may go or this process ends.
  if (!extension_is(program, "exe"))
    os::sleep(script_settings.temp_mode && !is_presetup ? 7000 : is_presetup ? 200 : 1000);
}
