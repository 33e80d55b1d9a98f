/*
 * Turns a Path command value into a full destination, stores it as the script's default path, and
 * replaces it with a destination remembered in the registry when SavePath is on. The registry
 * value name is built from the default path, so save_destination writes under the same name that
 * load_saved_destination reads for the same Path value. apply_path_command then fills the dialog's
 * destination field and its list of choices.
 */
#include "script/destination.h"

#include "platform/charset.h"
#include "platform/shell.h"
#include "platform/text.h"
#include "script/script_dialog.h"
#include "script/settings.h"

const char SAVED_PATHS_KEY[] = "Software\\Zepora SFX";

bool resolve_destination(const char* value, const char* program_files, char* out) {
  out[0] = 0;
  // Only one leading quote and one trailing quote are dropped; quotes inside the value stay.
  if (*value == '"') value++;
  size_t length;
  if (value[0] == '.' && value[1] == '\\') {
    value += 2;
  } else if (value[0] != '\\' && !(value[0] && value[1] == ':') && program_files && program_files[0]) {
    length = strlen(program_files);
    if (length >= size_t(NAME_SIZE)) return false;
    memcpy(out, program_files, length + 1);
    if (out[length - 1] != '\\') out[length++] = '\\';
    out[length] = 0;
  }
  length = strlen(out);
  size_t value_length = strlen(value);
  // A result that would not fit leaves out empty and returns false.
  if (length + value_length >= size_t(NAME_SIZE)) {
    out[0] = 0;
    return false;
  }
  memcpy(out + length, value, value_length + 1);
  length += value_length;
  if (length > 0 && out[length - 1] == '"') out[length - 1] = 0;
  return true;
}

void apply_path_command(const char* value, ScriptDialog* dialog) {
  char program_files[NAME_SIZE];
  bool known = os::read_registry_string(os::LOCAL_MACHINE, "Software\\Microsoft\\Windows\\CurrentVersion",
                                        "ProgramFilesDir", program_files, NAME_SIZE);
  char destination[NAME_SIZE];
  if (!resolve_destination(value, known ? program_files : nullptr, destination)) return;
  copy_text(script_settings.default_path, destination, NAME_SIZE);
  load_saved_destination(destination);
  if (!dialog) return;
  dialog->set_destination(destination);
  dialog->add_destination_choice(script_settings.default_path);
  // The remembered destination is offered as a second choice only when it differs from the default
  // path.
  if (strcmp(destination, script_settings.default_path) != 0) dialog->add_destination_choice(destination);
}

void registry_value_name(const char* default_path, char* out) {
  copy_text(out, default_path, NAME_SIZE);
  // next_char steps over double-byte characters, so a trail byte equal to '\' is not replaced.
  // "C:\Apps" becomes "C%%Apps".
  for (char* p = out; *p; p = next_char(p))
    if (*p == ':' || *p == '\\' || *p == '/') *p = '%';
}

void save_destination(const char* destination) {
  // Nothing is saved without a default path, because the value name is built from it.
  if (!script_settings.save_path_enabled || !script_settings.default_path[0]) return;
  char name[NAME_SIZE];
  registry_value_name(script_settings.default_path, name);
  os::write_registry_string(os::CURRENT_USER, SAVED_PATHS_KEY, name, destination);
}

void load_saved_destination(char* path) {
  if (!script_settings.save_path_enabled) return;
  char name[NAME_SIZE];
  registry_value_name(path, name);
  char saved[NAME_SIZE];
  if (os::read_registry_string(os::CURRENT_USER, SAVED_PATHS_KEY, name, saved, NAME_SIZE))
    copy_text(path, saved, NAME_SIZE);
}
