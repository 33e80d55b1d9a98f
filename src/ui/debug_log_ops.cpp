#include "ui/debug_log_ops.h"

#include "platform/os.h"
#include "platform/text.h"

void DebugLogOps::show_line(const char* text, bool is_error) {
  char line[FORMAT_LIMIT + 16];
  copy_text(line, is_error ? "error: " : "", sizeof line);
  append_text(line, text, sizeof line);
  append_text(line, "\n", sizeof line);
  os::debug_output(line);
}
