#include "platform/wildcard.h"

#include "platform/charset.h"
#include "platform/os.h"
#include "platform/paths.h"
#include "platform/text.h"

namespace {

// The archiver's own temporary files carry this prefix and are never extracted.
const char TEMPORARY_PREFIX[] = "__zep_";

bool same_letter(char a, char b) { return os::char_upper(u8(a)) == os::char_upper(u8(b)); }

// After a '*': rest is the mask behind it, name the text still to match.
bool star_match(const char* rest, const char* name) {
  if (!rest[0]) return true;
  if (rest[0] == '.') {
    if (strcmp(rest, ".*") == 0) return true;  // any remainder, with or without a dot
    const char* dot = strchr(name, '.');
    if (strcmp(rest, ".") == 0) return !dot || !dot[1];
    if (dot) {
      name = dot;
      // "*.ext" against a name with one dot left: the extensions are compared whole.
      if (!strpbrk(rest, "*?") && !strchr(dot + 1, '.')) return compare_nocase(rest + 1, dot + 1) == 0;
    }
  }
  for (; *name; name++)
    if (wildcard_match(rest, name)) return true;
  return false;
}

}  // namespace

bool wildcard_match(const char* mask, const char* name) {
  for (;;) {
    char m = *mask++;
    char c = *name;
    if (!m) return !c;
    if (m == '*') return star_match(mask, name);
    if ((m == '?' && c) || (c && same_letter(m, c))) {
      name++;
      continue;
    }
    // A mask dot may meet the end of the name: "abc.*" matches "abc".
    if (m == '.' && !c) return wildcard_match(mask, name);
    return false;
  }
}

bool mask_matches(const char* mask, const char* name) {
  int mask_length = int(strlen(mask));
  if (compare_nocase_n(mask, name, mask_length) == 0 && (is_path_separator(name[mask_length]) || !name[mask_length]))
    return true;  // the mask is the name, or a folder above it

  char mask_path[NAME_SIZE], name_path[NAME_SIZE];
  copy_path_part(mask, mask_path);
  copy_path_part(name, name_path);
  if (compare_nocase(mask, name_path) == 0) return true;
  if (has_wildcards(mask_path, nullptr)) return wildcard_match(mask, name);

  if (has_wildcards(mask, nullptr)) {
    // A wildcard name part also matches in subfolders of the mask's folder.
    if (mask_path[0] && compare_nocase_n(mask_path, name_path, int(strlen(mask_path))) != 0) return false;
  } else if (compare_nocase(mask_path, name_path) != 0) {
    return false;
  }

  const char* file_name = point_to_name(name);
  if (compare_nocase_n(file_name, TEMPORARY_PREFIX, int(sizeof TEMPORARY_PREFIX - 1)) == 0) return false;
  return wildcard_match(point_to_name(mask), file_name);
}
