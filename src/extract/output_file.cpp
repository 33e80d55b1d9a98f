/*
 * Finds a usable output name and creates the file or clears its place. The loop leaves as soon as
 * the name is free. On the first collision it tries to free a name held only by another file's 8.3
 * alias. Otherwise it asks the user to replace, rename and retry, cancel, or skip. Creation is
 * tried once, then again after clearing attributes and making the missing folders.
 */
#include "extract/output_file.h"

#include "extract/options.h"
#include "platform/charset.h"
#include "platform/dirs.h"
#include "platform/error_state.h"
#include "platform/file.h"
#include "platform/os.h"
#include "platform/paths.h"
#include "platform/text.h"
#include "platform/user_ops.h"

// Replaces the last component of name by component.
static void replace_name_part(char* name, const char* component) {
  char* part = point_to_name(name);
  // The limit is what remains of the NAME_SIZE buffer after the last component's start.
  copy_text(part, component, size_t(NAME_SIZE - (part - name)));
}

bool CreateOutputFile(ExtractOptions& options, File* output, char* name, u32 dos_time, u64 unp_size, bool* skipped,
                      wchar* wide_name) {
  bool skipped_local;
  if (!skipped) skipped = &skipped_local;
  *skipped = false;
  bool tried_short_name = false;
  // Folders of the destination path are not checked for links; only those below them are.
  int given_folders = folder_count(options.dest_path);

  for (;;) {
    if (link_on_the_way(name, wide_name, given_folders)) return false;
    u32 attributes = get_file_attributes(name, wide_name);
    if (attributes == os::INVALID_ATTRIBUTES) break;
    // The alias attempt is made once per call, so later passes through the loop go straight to the
    // prompt.
    if (!tried_short_name) {
      tried_short_name = true;
      if (ReplaceInUseFile(name, wide_name)) continue;
    }
    char new_name[NAME_SIZE];
    copy_text(new_name, name, NAME_SIZE);
    ReplaceAnswer answer = ask_replace(new_name, u32(unp_size), dos_time);
    if (answer == ReplaceAnswer::REPLACE) {
      // A link is replaced itself, never written through.
      if (is_link_attribute(attributes)) {
        if (!delete_link(name, wide_name)) return false;
        // With no output file, deleting the link is the whole job.
        if (!output) return true;
      }
      break;
    }
    if (answer == ReplaceAnswer::RENAME) {
      // A reply holding a folder replaces the whole name; a bare name replaces the last component,
      // so "docs/a.txt" with "b.txt" becomes "docs/b.txt".
      if (point_to_name(new_name) != new_name) {
        copy_text(name, new_name, NAME_SIZE);
        given_folders = folder_count(name);  // a path typed by the user is the user's
      } else {
        replace_name_part(name, new_name);
      }
      // The wide name no longer matches the renamed narrow one, so it is cleared.
      if (wide_name) wide_name[0] = 0;
      continue;
    }
    if (answer == ReplaceAnswer::CANCEL) FatalExit(EXIT_USER_BREAK);
    *skipped = true;
    return false;
  }

  if (output && output->create(name, wide_name)) return true;
  clear_file_attributes(name, wide_name);
  // Reached when the first create failed or there is no output; without an output file, success
  // means deleting the name.
  if (!create_path(name, wide_name, true, given_folders)) return false;
  return output ? output->create(name, wide_name) : delete_file(name, wide_name);
}

bool ReplaceInUseFile(const char* name, const wchar* wide_name) {
  FindData found;
  if (!FindFile::find_file_info(name, wide_name, found)) return false;
  const char* long_name = point_to_name(found.name);
  if (!*long_name || !found.short_name[0]) return false;
  if (compare_nocase(long_name, found.short_name) == 0) return false;
  // Only when the name equals another file's short alias, and that file's long name differs, for
  // example "PROGRA~1" held by "Program Files".
  if (compare_nocase(point_to_name(name), found.short_name) != 0) return false;

  char temporary[NAME_SIZE];
  bool free_found = false;
  // Tries 82 numbers: 0, 123, 246 and on up to 9963.
  for (int n = 0; n < 10000; n += 123) {
    copy_text(temporary, name, NAME_SIZE);
    char number[16];
    format(number, "rtmp%d", n);
    replace_name_part(temporary, number);
    if (!file_exists(temporary, nullptr)) {
      free_found = true;
      break;
    }
  }
  if (!free_found) return false;

  char old_name[NAME_SIZE];
  copy_text(old_name, name, NAME_SIZE);
  replace_name_part(old_name, long_name);
  if (!os::move_file(old_name, temporary)) return false;

  File placeholder;
  // The placeholder holds the name while the other file moves back, and is removed afterwards so
  // the name is left free.
  bool created = !file_exists(name, nullptr) && placeholder.create(name, nullptr);
  os::move_file(temporary, old_name);
  if (created) placeholder.remove();
  return true;
}
