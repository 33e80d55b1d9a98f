/*
 * Builds a shell link for a Shortcut line. Field 0 picks the special folder and field 2 an
 * optional subfolder. Field 1 gives the target and its arguments, and field 4 the link's name.
 * Fields 3 and 5 go to os::create_shortcut as they stand. Every size check returns early, so a
 * path longer than the shell's 260 bytes skips the shortcut instead of being cut.
 */
#include "script/shortcut.h"

#include "platform/charset.h"
#include "platform/dirs.h"
#include "platform/paths.h"
#include "platform/shell.h"
#include "platform/text.h"

namespace {

// What the shell and IPersistFile take: MAX_PATH with the terminator.
constexpr size_t SHELL_PATH_SIZE = 260;

bool existing_file(const char* name) {
  u32 attributes = get_file_attributes(name, nullptr);
  // A folder does not count as an existing file, so it cannot be a target.
  return attributes != os::INVALID_ATTRIBUTES && !is_dir_attribute(attributes);
}

// Appends text and a trailing separator; false when it would not fit.
bool append_folder(char* path, const char* text) {
  size_t length = strlen(path), add = strlen(text);
  // Two bytes are added for the separator and the terminator: a 250-byte path plus 8 bytes of text
  // needs 260, which still fits.
  if (length + add + 2 > SHELL_PATH_SIZE) return false;
  memcpy(path + length, text, add + 1);
  length += add;
  // With empty text this only adds a separator when the path lacks one; create_shortcut_command
  // uses it that way.
  if (length == 0 || !is_path_separator(*point_to_last_char(path))) {
    path[length++] = '\\';
    path[length] = 0;
  }
  return true;
}

}  // namespace

int shortcut_folder_id(const char* field) {
  // Only the first character counts, case-folded; an empty field or any other letter gives the
  // desktop.
  switch (oem_upper_char(u8(field[0]))) {
    case 'P':
      return os::FOLDER_PROGRAMS;
    case 'S':
      return os::FOLDER_START_MENU;
    case 'T':
      return os::FOLDER_STARTUP;
    default:
      return os::FOLDER_DESKTOP;
  }
}

void split_shortcut_source(const char* field, bool (*exists)(const char*), char* target, char* arguments) {
  arguments[0] = 0;
  if (field[0] == '"') {
    const char* closing = find_char(field + 1, '"');
    // With no closing quote, everything after the opening quote is the target and there are no
    // arguments.
    if (!closing) {
      copy_text(target, field + 1, SCRIPT_LINE_SIZE);
      return;
    }
    size_t length = size_t(closing - field - 1);
    memcpy(target, field + 1, length);
    target[length] = 0;
    // The arguments are the text right after the closing quote, any leading blanks included.
    copy_text(arguments, closing + 1, SCRIPT_LINE_SIZE);
    return;
  }
  copy_text(target, field, SCRIPT_LINE_SIZE);
  // When the whole field names an existing file, it is the target and the arguments stay empty.
  if (exists(field)) return;
  // The last blank or '/' before which an existing file is named wins.
  const char* split = nullptr;
  // Each cut is tried by cutting target there, testing it, and copying the field back; a later
  // match replaces an earlier one, so the longest existing prefix wins.
  for (const char* p = field; *p; p = next_char(p)) {
    if (*p != ' ' && *p != '/') continue;
    target[p - field] = 0;
    if (exists(target)) split = p;
    copy_text(target, field, SCRIPT_LINE_SIZE);
  }
  if (!split) return;
  target[split - field] = 0;
  const char* rest = split;
  // Blanks after a blank cut are skipped, but a '/' cut keeps the '/', so "app.exe/s" with app.exe
  // existing gives the arguments "/s".
  if (*rest == ' ')
    while (*rest == ' ') rest++;
  copy_text(arguments, rest, SCRIPT_LINE_SIZE);
}

bool shortcut_file_name(const char* folder, const char* name, const char* target, char* out) {
  // An empty name falls back to the target's own file name.
  const char* file = name[0] ? name : point_to_name(target);
  bool add_extension = !extension_is(file, "lnk");
  size_t length = strlen(folder) + strlen(file) + (add_extension ? 4 : 0);
  // One more byte for the terminator; an empty file name also fails.
  if (!file[0] || length + 1 > SHELL_PATH_SIZE) return false;
  copy_text(out, folder, NAME_SIZE);
  append_text(out, file, NAME_SIZE);
  if (add_extension) append_text(out, ".lnk", NAME_SIZE);
  return true;
}

void create_shortcut_command(const ScriptFields& fields) {
  char folder[NAME_SIZE];
  if (!os::special_folder_path(shortcut_folder_id(fields.field[0]), folder, NAME_SIZE)) return;
  if (!append_folder(folder, "")) return;
  if (fields.field[2][0] && !append_folder(folder, fields.field[2])) return;

  char target[SCRIPT_LINE_SIZE], arguments[SCRIPT_LINE_SIZE];
  split_shortcut_source(fields.field[1], existing_file, target, arguments);
  char full_target[NAME_SIZE];
  // The target's length is checked before full_path_name, because the shell path size limits both.
  if (strlen(target) >= SHELL_PATH_SIZE || !os::full_path_name(target, full_target, SHELL_PATH_SIZE)) return;

  char link[NAME_SIZE];
  if (!shortcut_file_name(folder, fields.field[4], full_target, link)) return;
  // The folders on the link's path are made before the link is written into them.
  create_path(link, nullptr, true, folder_count(link));

  char working_folder[NAME_SIZE];
  copy_text(working_folder, full_target, NAME_SIZE);
  // The working folder is the folder that holds the target.
  remove_name_from_path(working_folder);
  os::create_shortcut(full_target, link, fields.field[3], arguments, fields.field[5], working_folder);
  // The shell is told about the folder the link went into, its subfolder included.
  os::notify_folder_changed(folder);
}
