/*
 * Runs one pass over the script. Each line is read and expanded, then looked up, and it goes to
 * apply only when its command acts in this pass. The handlers change script_settings, call the
 * dialog, or start the file, program, shortcut and temporary-folder work. One Line is allocated on
 * the heap for the whole pass, because it holds eight SCRIPT_LINE_SIZE buffers.
 */
#include "script/script_pass.h"

#include "platform/error_state.h"
#include "platform/memory.h"
#include "platform/text.h"
#include "script/delete_matching.h"
#include "script/destination.h"
#include "script/program_runner.h"
#include "script/script_dialog.h"
#include "script/script_reader.h"
#include "script/settings.h"
#include "script/shortcut.h"
#include "script/temp_folder.h"

namespace {

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// Appends a piece of text to script_text, "<br>" between pieces.
void append_script_text(const char* piece) {
  if (!piece) return;
  // A reference to the global pointer, so the grown buffer is stored in script_settings itself.
  char*& text = script_settings.script_text;
  size_t old_length = text ? strlen(text) : 0;
  // Five extra bytes: four for "<br>" and one for the terminator; "ab" joined with "cd" needs
  // 2+2+5 = 9, which is exactly what "ab<br>cd" and its terminator use.
  char* grown = static_cast<char*>(mem_realloc(text, old_length + strlen(piece) + 5));
  if (!grown) return;  // no text rather than no run
  // A buffer grown from a null pointer has no terminator yet for strcat to find.
  if (!text) grown[0] = 0;
  text = grown;
  if (old_length) strcat(text, "<br>");
  strcat(text, piece);
}

void apply_silent(const char* value) {
  // Only the command-line switch's 1 is final; otherwise the last line decides.
  if (script_settings.silent_switch) return;
  // A leading digit is the mode, so "1" gives 1; an empty value or one starting with any other
  // character gives 2.
  script_settings.silent_mode = is_digit(value[0]) ? value[0] - '0' : 2;
}

void apply_overwrite(const char* value) {
  // An empty value acts like '1'; any other character leaves both flags as they were.
  switch (value[0]) {
    case 0:
    case '1':
      script_settings.overwrite_always = true;
      script_settings.overwrite_never = false;
      break;
    case '2':
      script_settings.overwrite_never = true;
      script_settings.overwrite_always = false;
      break;
    case '0':
      script_settings.overwrite_always = script_settings.overwrite_never = false;
      break;
    default:
      break;
  }
}

struct Line {
  char keyword[SCRIPT_LINE_SIZE];
  char value[SCRIPT_LINE_SIZE];
  ScriptFields fields;
};

void apply(ScriptCommand command, const Line& line, bool equals, const char* next, ScriptPass pass,
           ScriptDialog* dialog) {
  switch (command) {
    case CMD_DELETE:
      delete_matching(line.value);
      break;
    case CMD_TEXT: {
      // Without '=' the text is the { } block on the lines after this one; with '=' it is the
      // value itself.
      char* block = equals ? nullptr : read_text_block(next);
      append_script_text(equals ? line.value : block);
      mem_free(block);
      break;
    }
    case CMD_TITLE:
      if (dialog) dialog->set_caption(line.value);
      break;
    case CMD_PATH:
      apply_path_command(line.value, dialog);
      break;
    case CMD_SILENT:
      apply_silent(line.value);
      break;
    case CMD_OVERWRITE:
      apply_overwrite(line.value);
      break;
    case CMD_SETUP:
    case CMD_PRESETUP:
      run_program(line.value, command == CMD_PRESETUP, dialog);
      break;
    case CMD_TEMP_MODE:
      apply_temp_mode_command(line.value, pass, dialog);
      break;
    case CMD_LICENSE:
      // Only a non-empty value changes the caption, and only when there is a dialog.
      if (line.value[0] && dialog) dialog->set_caption(line.value);
      mem_free(script_settings.license_text);
      // The new block replaces any earlier license text, which is freed first.
      script_settings.license_text = read_text_block(next);
      break;
    case CMD_SHORTCUT:
      create_shortcut_command(line.fields);
      break;
    case CMD_SAVE_PATH:
      script_settings.save_path_enabled = true;
      break;
    case CMD_EXT_SIGN:
    case CMD_NONE:
      break;
  }
}

}  // namespace

void run_script_pass(ScriptDialog* dialog, const char* script, ScriptPass pass) {
  if (!script || !*script) return;
  Line* line = static_cast<Line*>(mem_alloc(sizeof(Line)));
  if (!line) report_out_of_memory();
  const char* position = script;
  bool equals;
  // A line that was too long or failed expansion comes back with an empty keyword; that keyword
  // maps to CMD_NONE, which acts in no pass.
  while (const char* next = read_script_line(position, line->keyword, line->value, &equals)) {
    position = next;
    ScriptCommand command = find_script_command(line->keyword);
    if (!command_acts_in(command, pass)) continue;
    // Fields are split only for a command that acts in this pass; among these handlers, only
    // Shortcut reads them.
    split_script_fields(line->value, line->fields);
    apply(command, *line, equals, next, pass, dialog);
  }
  mem_free(line);
}
