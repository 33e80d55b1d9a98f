/*
 * Implements the logging front end's out-of-line operations. Messages become debug-output lines,
 * the replace answer follows overwrite_always, and a fatal end still removes the temporary folder.
 */
#include "ui/debug_log_ops.h"

#include "platform/os.h"
#include "platform/text.h"
#include "script/settings.h"
#include "script/temp_folder.h"
#include "ui/messages.h"

bool DebugLogOps::show_message(MessageId id, const char* argument, bool is_error) {
  char text[FORMAT_LIMIT];
  if (!format_message(text, id, argument)) return false;
  // Sixteen extra bytes leave room for the "error: " prefix and the newline.
  char line[FORMAT_LIMIT + 16];
  copy_text(line, is_error ? "error: " : "", sizeof line);
  append_text(line, text, sizeof line);
  append_text(line, "\n", sizeof line);
  os::debug_output(line);
  return true;
}

ReplaceAnswer DebugLogOps::ask_replace(char*, u32, u32) {
  // overwrite_never and no setting at all both keep the existing file.
  return script_settings.overwrite_always ? ReplaceAnswer::REPLACE : ReplaceAnswer::SKIP;
}

void DebugLogOps::finish_after_fatal() {
  if (script_settings.temp_mode) remove_temp_folder();
}
