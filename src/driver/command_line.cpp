#include "driver/command_line.h"

#include "platform/os.h"
#include "platform/text.h"
#include "script/settings.h"

char command_tail[NAME_SIZE];
char module_path[NAME_SIZE];
wchar module_wide_path[NAME_SIZE];

static bool is_silent_switch(const char* tail) {
  int quotes = 0;
  for (const char* p = tail; *p; p++) {
    if (*p == '"') quotes++;
    if (quotes % 2) continue;
    bool switch_start = *p == '/' || (*p == '-' && (p == tail || p[-1] == ' '));
    if (switch_start && (p[1] == 's' || p[1] == 'S') && (p[2] == ' ' || p[2] == 0)) return true;
  }
  return false;
}

void scan_command_line(const char* command_line) {
  command_tail[0] = 0;
  if (!command_line) return;
  const char* p = command_line;
  if (*p == '"') {
    p = strchr(p + 1, '"');
    if (!p) return;
  }
  while (*p && *p != ' ' && *p != '/') p++;
  if (!*p) return;
  // A tail that does not fit is cut rather than overflow the buffer.
  copy_text(command_tail, p, NAME_SIZE);
  if (is_silent_switch(command_tail)) {
    script_settings.silent_mode = 1;
    script_settings.silent_switch = true;
    script_settings.skip_temp_question = true;
  }
  if (strspn(command_tail, " ") == strlen(command_tail)) command_tail[0] = 0;
}

void record_module_path() {
  if (!os::module_file_name(module_path, NAME_SIZE)) module_path[0] = 0;
  // Empty on Windows 9x, which has no wide form; the file is then opened by the narrow one.
  if (!os::module_file_name(module_wide_path, NAME_SIZE)) module_wide_path[0] = 0;
  // The ANSI form, as programs started by the installer have always read it.
  os::set_environment_variable("sfxname", module_path);
}
