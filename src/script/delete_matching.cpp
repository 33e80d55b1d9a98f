#include "script/delete_matching.h"

#include "platform/dirs.h"
#include "platform/paths.h"
#include "platform/shell.h"
#include "platform/string_list.h"
#include "platform/system.h"
#include "platform/text.h"

namespace {

// The first free "NAME.n.tmp" beside a file, in both forms; false when none fits.
bool free_temporary_name(const char* name, const wchar* wide_name, char* out, wchar* wide_out) {
  for (int n = 0; n < 100000; n++) {
    char suffix[16];
    format(suffix, ".%d.tmp", n);
    if (strlen(name) + strlen(suffix) >= size_t(NAME_SIZE)) return false;
    copy_text(out, name, NAME_SIZE);
    append_text(out, suffix, NAME_SIZE);
    wide_out[0] = 0;
    if (use_wide_name(wide_name)) {
      if (wide_length(wide_name) + strlen(suffix) >= size_t(NAME_SIZE)) return false;
      copy_text(wide_out, wide_name, NAME_SIZE);
      size_t length = wide_length(wide_out);
      for (const char* s = suffix; *s; s++) wide_out[length++] = wchar(*s);
      wide_out[length] = 0;
    }
    if (!file_exists(out, wide_out)) return true;
  }
  return false;
}

// A file that cannot be deleted (in use) moves aside and goes at the next
// restart on the NT line; it is renamed, never lost.
void set_aside(const char* name, const wchar* wide_name) {
  char aside[NAME_SIZE];
  wchar wide_aside[NAME_SIZE];
  if (!free_temporary_name(name, wide_name, aside, wide_aside)) return;
  if (use_wide_name(wide_name)) {
    if (os::move_file(wide_name, wide_aside) && nt_major_version() != 0) os::delete_at_restart(wide_aside);
  } else if (os::move_file(name, aside) && nt_major_version() != 0) {
    os::delete_at_restart(aside);
  }
}

}  // namespace

bool folders_protected(const char* current_folder, const char* value) {
  char root[NAME_SIZE];
  get_path_root(current_folder, root);
  size_t length = strlen(root);
  if (length > 0 && !is_path_separator(root[length - 1])) append_text(root, "\\", NAME_SIZE);
  size_t current = strlen(current_folder);
  bool at_root = current < 4 || current <= strlen(root);
  return at_root && has_wildcards(value, nullptr);
}

void delete_matching(const char* value) {
  char current[NAME_SIZE];
  if (!os::current_directory(current, NAME_SIZE)) return;
  char mask[NAME_SIZE];
  copy_text(mask, current, NAME_SIZE);
  size_t length = strlen(mask);
  if (length == 0 || !is_path_separator(mask[length - 1])) append_text(mask, "\\", NAME_SIZE);
  if (strlen(mask) + strlen(value) >= size_t(NAME_SIZE)) return;  // cut, it would name something else
  append_text(mask, value, NAME_SIZE);
  bool protect_folders = folders_protected(current, value);

  // All matches first: a file renamed aside must not come round again as a new match.
  StringList matches;
  FindFile search;
  search.set_mask(mask);
  FindData found;
  while (search.next(found)) {
    // The wildcard guard comes before anything is touched.
    if (found.is_dir && protect_folders) break;
    matches.add(found.name, found.wide_name[0] ? found.wide_name : nullptr);
  }

  const char* name;
  const wchar* wide_name;
  while (matches.get_next(&name, &wide_name)) {
    u32 attributes = get_file_attributes(name, wide_name);
    if (attributes == os::INVALID_ATTRIBUTES) continue;
    if (is_link_attribute(attributes)) {
      delete_link(name, wide_name);  // the link goes, never what it leads to
      continue;
    }
    clear_file_attributes(name, wide_name);
    if (is_dir_attribute(attributes)) {
      // Folders go whole, or stay: never to the renaming below. NT 4's shell
      // is left out, as it always was.
      if (nt_major_version() != 4) use_wide_name(wide_name) ? os::delete_tree(wide_name) : os::delete_tree(name);
      continue;
    }
    if (delete_file(name, wide_name)) continue;
    set_aside(name, wide_name);
  }
}
