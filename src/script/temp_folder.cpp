/*
 * Runs temporary mode in three steps. PASS_FLAGS switches it on, and PASS_TEMP_FOLDER shows the
 * first free name as the destination and may ask the TempMode question. create_temp_folder later
 * makes the folder, and remove_temp_folder deletes it at the end. Names are the temporary path,
 * the prefix and a counter from 0. script_settings carries temp_mode, temp_mode_declined and
 * temp_folder between these steps.
 */
#include "script/temp_folder.h"

#include "platform/charset.h"
#include "platform/dirs.h"
#include "platform/memory.h"
#include "platform/paths.h"
#include "platform/shell.h"
#include "platform/text.h"
#include "platform/user_ops.h"
#include "script/script_dialog.h"
#include "script/script_reader.h"
#include "script/settings.h"

const char TEMP_FOLDER_PREFIX[] = "ZepSFX";

namespace {

// Enough tries for any real temporary folder; a file system that claims
// every name exists cannot keep the loop going.
constexpr int TEMP_FOLDER_TRIES = 100000;

// The temporary path with a separator and the prefix; false when it does not fit.
bool temp_folder_base(char* base) {
  // Sixteen bytes are kept free for the separator, the six-character prefix and the counter's
  // digits.
  if (!os::temp_path(base, NAME_SIZE - 16)) return false;
  size_t length = strlen(base);
  if (length == 0) return false;
  if (!is_path_separator(base[length - 1])) append_text(base, "\\", NAME_SIZE);
  append_text(base, TEMP_FOLDER_PREFIX, NAME_SIZE);
  return true;
}

void ask_temp_question(const char* value, ScriptDialog* dialog) {
  // One allocation holds both halves, question and title, each SCRIPT_LINE_SIZE as
  // split_temp_question requires.
  char* question = static_cast<char*>(mem_alloc(2 * SCRIPT_LINE_SIZE));
  if (!question) report_out_of_memory();
  char* title = question + SCRIPT_LINE_SIZE;
  split_temp_question(value, question, title);
  unescape_message(question);
  // With no dialog the answer counts as No.
  bool yes = dialog && dialog->ask_yes_no(question, title);
  mem_free(question);
  if (yes) return;
  // Declining also stops remove_temp_folder from deleting anything later.
  script_settings.temp_mode_declined = true;
  break_state = 1;
  if (dialog) dialog->end(1);
}

}  // namespace

void apply_temp_mode_command(const char* value, ScriptPass pass, ScriptDialog* dialog) {
  if (pass == PASS_FLAGS) {
    // TempMode makes an interactive run automatic with the dialog visible; a silent mode already
    // set stays.
    if (script_settings.silent_mode == 0) script_settings.silent_mode = 2;
    script_settings.temp_mode = true;
    return;
  }
  char base[NAME_SIZE];
  if (temp_folder_base(base)) {
    char name[NAME_SIZE];
    // This only shows the first name that does not exist yet; nothing is created. If none of the
    // tries is free, the destination is left as it was.
    for (int n = 0; n < TEMP_FOLDER_TRIES; n++) {
      format(name, "%s%d", base, n);
      if (!file_exists(name, nullptr)) {
        if (dialog) dialog->set_destination(name);
        break;
      }
    }
  }
  // An empty value asks no question, as does skip_temp_question.
  if (value[0] && !script_settings.skip_temp_question) ask_temp_question(value, dialog);
}

void split_temp_question(const char* value, char* question, char* title) {
  const char* at = strchr(value, '@');
  // "Extract?@Setup" gives the question "Extract?" and the title "Setup"; a value with a comma, or
  // an '@' with nothing after it, is split into fields instead.
  if (!strchr(value, ',') && at && at[1]) {
    size_t length = size_t(at - value);
    memcpy(question, value, length);
    question[length] = 0;
    copy_text(title, at + 1, SCRIPT_LINE_SIZE);
    return;
  }
  const char* next = split_script_field(value, question);
  // With a single field, next is null and the title stays empty.
  split_script_field(next, title);
}

void unescape_message(char* text) {
  char* out = text;
  for (const char* p = text; *p; p++) {
    // Any other backslash is kept, so "\t" stays two characters; the output never grows, which
    // allows the work in place.
    if (p[0] == '\\' && (p[1] == 'n' || p[1] == '\\')) {
      *out++ = p[1] == 'n' ? '\n' : '\\';
      p++;
    } else {
      *out++ = *p;
    }
  }
  *out = 0;
}

bool create_temp_folder(char* out) {
  script_settings.temp_folder[0] = 0;
  char base[NAME_SIZE];
  if (!temp_folder_base(base)) return false;
  char name[NAME_SIZE];
  for (int n = 0; n < TEMP_FOLDER_TRIES; n++) {
    format(name, "%s%d", base, n);
    // Creation is the test: an existing name fails and the next one is tried.
    if (os::create_directory(name)) {
      // The full path is recorded, since remove_temp_folder deletes only what is stored here.
      full_path_name(name, script_settings.temp_folder);
      copy_text(out, script_settings.temp_folder, NAME_SIZE);
      return true;
    }
    // An error other than an existing name ends the search; a name that exists, by the error code
    // or by the check, moves on to the next counter.
    if (os::last_error() != os::ERR_ALREADY_EXISTS && !file_exists(name, nullptr)) return false;
  }
  return false;
}

void remove_temp_folder() {
  char* folder = script_settings.temp_folder;
  if (script_settings.temp_mode_declined || !folder[0]) return;
  // Only a folder whose last name starts with the prefix, compared without case, is removed.
  if (compare_nocase_n(point_to_name(folder), TEMP_FOLDER_PREFIX, 6) != 0) return;
  // Out of the folder first, so that it is not in use.
  char parent[NAME_SIZE];
  copy_text(parent, folder, NAME_SIZE);
  remove_name_from_path(parent);
  // The current directory moves to the parent first, so the tree is not in use while it is
  // deleted.
  os::set_current_directory(parent);
  os::delete_tree(folder);
  // Clearing the path makes a second call do nothing.
  folder[0] = 0;
}
