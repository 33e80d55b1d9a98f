/*
 * Splits, checks and rewrites file names held in the caller's buffers. Narrow names are stepped by
 * whole ANSI characters, so a double-byte trail byte is never taken for a separator, and wide
 * names are stepped by UTF-16 unit. Templates in the anonymous namespaces take either form through
 * overloads such as step, find, length_of and extension_of, so stripping unsafe prefixes and
 * naming the next volume follow one rule for both. Most results are pointers into the buffer
 * passed in.
 */
#include "platform/paths.h"

#include "platform/charset.h"
#include "platform/os.h"
#include "platform/text.h"

namespace {

bool is_digit(int c) { return c >= '0' && c <= '9'; }

// Characters that no Windows file name may contain.
bool is_reserved_name_char(int c) { return c == '?' || c == '*' || c == '<' || c == '>' || c == '|' || c == '"'; }

// The narrow and wide forms of one character step, for rules shared by both.
const char* step(const char* p) { return next_char(p); }
const wchar* step(const wchar* p) { return p + 1; }
const char* find(const char* text, char c) { return find_char(text, c); }
const wchar* find(const wchar* text, wchar c) { return wide_find(text, c); }

// The end of a drive or UNC prefix, and of a leading run of separators and
// dots, at text; text itself when there is none.
template <class C>
const C* skip_root_and_dots(const C* text) {
  // Example: "C:..\a" drops "C:" and then the run "..\", giving "a"; a run of dots with no
  // separator after it stays, so "..name" comes back unchanged.
  const C* s = text;
  if (s[0] && s[1] == ':') s += 2;
  // A UNC prefix counts only when both its server and its share are closed by a backslash;
  // "\\srv\share" keeps that prefix, and only its leading separators are skipped, giving
  // "srv\share".
  if (s[0] == '\\' && s[1] == '\\') {
    const C* server_end = find(s + 2, C('\\'));
    const C* share_end = server_end ? find(server_end + 1, C('\\')) : nullptr;
    if (share_end) s = share_end + 1;
  }
  const C* after_run = s;
  for (const C* p = s; is_path_separator(*p) || *p == '.'; p++)
    if (is_path_separator(*p)) after_run = p + 1;
  return after_run;
}

// Example: in "a\..\..\b" the last separator, "..", separator sequence ends just before "b", so
// "b" is kept; "..\.." loses "..\" to the prefix strip and then the remaining "..", leaving an
// empty name.
template <class C>
const C* safe_part(const C* path) {
  const C* start = path;
  // Everything up to the last separator, "..", separator goes.
  for (const C* p = path; *p; p = step(p))
    if (is_path_separator(p[0]) && p[1] == '.' && p[2] == '.' && is_path_separator(p[3])) start = p + 4;
  // One prefix may hide another ("C:" before "\\server\share\"), so strip until none is left.
  const C* next;
  while ((next = skip_root_and_dots(start)) != start) start = next;
  // A final ".." would name the destination's parent; both forms drop it,
  // since the wide name is the one used for file-system calls on NT.
  if (start[0] == '.' && start[1] == '.' && start[2] == 0) start += 2;
  return start;
}

}  // namespace

// The drive prefix is taken only when no separator was found and the first byte is not a
// double-byte lead byte, so "C:file" gives "file".
const char* point_to_name(const char* path) {
  const char* name = path;
  for (const char* p = path; *p; p = next_char(p))
    if (is_path_separator(*p)) name = p + 1;
  if (name == path && path[0] && !dbcs_table.is_lead[u8(path[0])] && path[1] == ':') name = path + 2;
  return name;
}

char* point_to_name(char* path) { return const_cast<char*>(point_to_name(static_cast<const char*>(path))); }

const wchar* point_to_name_wide(const wchar* path) {
  for (const wchar* p = path + wide_length(path); p > path; p--)
    if (is_path_separator(p[-1])) return p;
  return path[0] && path[1] == ':' ? path + 2 : path;
}

wchar* point_to_name_wide(wchar* path) {
  return const_cast<wchar*>(point_to_name_wide(static_cast<const wchar*>(path)));
}

const char* point_to_last_char(const char* path) {
  const char* last = path;
  for (const char* p = path; *p; p = next_char(p)) last = p;
  return last;
}

const char* get_extension(const char* path) { return find_last_char(point_to_name(path), '.'); }

char* get_extension(char* path) { return const_cast<char*>(get_extension(static_cast<const char*>(path))); }

bool extension_is(const char* path, const char* ext) {
  const char* dot = get_extension(path);
  return dot && compare_nocase(dot + 1, ext) == 0;
}

bool has_wildcards(const char* name, const wchar* wide_name) {
  if (wide_name && wide_name[0]) return wide_find(wide_name, '*') || wide_find(wide_name, '?');
  return name && (find_char(name, '*') || find_char(name, '?'));
}

// Keeps everything up to and including the last separator or drive prefix: "C:\a\b.txt" gives
// "C:\a\". memmove allows dest to overlap path.
void copy_path_part(const char* path, char* dest) {
  size_t length = size_t(point_to_name(path) - path);
  memmove(dest, path, length);
  dest[length] = 0;
}

// Examples: "C:\d\a" gives "C:\d", "C:\a" gives "C:\", and "\a" gives "\".
void remove_name_from_path(char* path) {
  char* name = point_to_name(path);
  // The separator goes too, unless it is the root's: "\" or "C:\".
  if (name - path >= 2 && (path[1] != ':' || name - path >= 4)) name--;
  *name = 0;
}

const wchar* null_to_empty(const wchar* text) { return text ? text : u""; }

bool is_drive_letter_path(const char* path) {
  u8 letter = oem_upper_char(u8(path[0]));
  return letter >= 'A' && letter <= 'Z' && path[1] == ':';
}

// A drive letter gives "X:\" whatever follows; "\\srv\share\x" gives "\\srv\share\", and with no
// separator after the share the whole path is the root; anything else leaves root empty.
void get_path_root(const char* path, char* root) {
  root[0] = 0;
  if (is_drive_letter_path(path)) {
    format(root, "%c:\\", path[0]);
    return;
  }
  if (path[0] != '\\' || path[1] != '\\') return;
  const char* server_end = find_char(path + 2, '\\');
  if (!server_end) return;
  const char* share_end = find_char(server_end + 1, '\\');
  size_t length = share_end ? size_t(share_end + 1 - path) : strlen(path);
  copy_text(root, path, length + 1);
}

void full_path_name(const char* src, char* dest) {
  char full[NAME_SIZE];
  if (os::full_path_name(src, full, NAME_SIZE))
    copy_text(dest, full, NAME_SIZE);
  else if (dest != src)
    copy_text(dest, src, NAME_SIZE);
}

// With dest null or equal to src the conversion is in place; when src does not fit in dest_size,
// dest is left empty and returned unconverted.
char* slashes_to_backslashes(char* src, char* dest, size_t dest_size) {
  char* text = dest ? dest : src;
  if (dest && dest != src) {
    size_t length = strlen(src);
    if (length >= dest_size) {
      if (dest_size > 0) dest[0] = 0;
      return dest;
    }
    memcpy(dest, src, length + 1);
  }
  for (char* p = text; *p; p = next_char(p))
    if (*p == '/') *p = '\\';
  return text;
}

// Control bytes are tested byte by byte, the other rules by whole character; a ':' is accepted
// only as the first or second byte, where a drive prefix puts it.
bool is_valid_name(const char* name) {
  if (!name[0]) return false;
  for (const char* p = name; *p; p++)
    if (u8(*p) < 32) return false;
  for (const char* p = name; *p; p = next_char(p))
    if (is_reserved_name_char(*p) || (*p == ':' && p - name >= 2)) return false;
  return true;
}

void make_name_usable(char* name, bool strict) {
  for (char* p = name; *p; p = next_char(p)) {
    bool unusable = *p == '?' || *p == '*' || (strict && (u8(*p) < 32 || is_reserved_name_char(*p))) ||
                    (*p == ':' && p - name >= 2);
    if (unusable) *p = '_';
  }
}

const char* safe_relative_path(const char* path, char* dest) {
  const char* safe = safe_part(path);
  if (dest) copy_text(dest, safe, NAME_SIZE);  // a forward copy, so dest may be path itself
  return safe;
}

const wchar* safe_relative_path_wide(const wchar* path, wchar* dest) {
  const wchar* safe = safe_part(path);
  if (dest) copy_text(dest, safe, NAME_SIZE);
  return safe;
}

// A narrow ";3" suffix gives 3 through read_decimal; the wide suffix is used only when the narrow
// form gave 0, though with cut both semicolons are removed.
u32 split_version_suffix(char* name, wchar* wide_name, bool cut) {
  u32 version = 0;
  if (char* semicolon = const_cast<char*>(find_last_char(name, ';'))) {
    version = read_decimal(semicolon + 1);
    if (cut) *semicolon = 0;
  }
  if (!wide_name) return version;
  wchar* semicolon = nullptr;
  for (wchar* p = wide_name; *p; p++)
    if (*p == ';') semicolon = p;
  if (!semicolon) return version;
  u32 wide_version = 0;
  for (const wchar* p = semicolon + 1; is_digit(*p); p++) wide_version = wide_version * 10 + u32(*p - '0');
  if (version == 0) version = wide_version;
  if (cut) *semicolon = 0;
  return version;
}

// Counts only backslashes, never '/', stepping over double-byte characters.
int folder_count(const char* path) {
  int count = 0;
  for (const char* p = path; *p; p = next_char(p))
    if (*p == '\\') count++;
  return count;
}

namespace {

// The narrow and wide forms of the steps that volume naming takes.
size_t length_of(const char* text) { return strlen(text); }
size_t length_of(const wchar* text) { return wide_length(text); }
char* name_part(char* path) { return point_to_name(path); }
wchar* name_part(wchar* path) { return point_to_name_wide(path); }
char* extension_of(char* path) { return get_extension(path); }
wchar* extension_of(wchar* path) {
  wchar* dot = nullptr;
  for (wchar* p = point_to_name_wide(path); *p; p++)
    if (*p == '.') dot = p;
  return dot;
}

// Writes an ASCII text, terminator included.
template <class C>
void put_ascii(C* at, const char* text) {
  for (;; text++) {
    *at++ = C(*text);
    if (!*text) return;
  }
}

// Whether the extension after dot is the ASCII extension given, letter case ignored.
template <class C>
bool extension_equals(const C* dot, const char* extension) {
  // Only the name's ASCII capitals are lowered, so extension must be given in lower case; a longer
  // extension in the name fails the final terminator test.
  const C* p = dot + 1;
  for (; *extension; p++, extension++) {
    C c = *p >= 'A' && *p <= 'Z' ? C(*p + ('a' - 'A')) : *p;
    if (c != C(*extension)) return false;
  }
  return !*p;
}

// Example: in "arc.part2_01.zep" the run "01" is preceded by "_" and then the digit 2, which lies
// after the first dot, so 2 is returned; in "arc2_01.zep" the first dot comes later, so the final
// 1 is.
template <class C>
C* number_position(C* name) {
  C* end = name + length_of(name);
  C* last_digit = end;
  while (last_digit > name && !is_digit(last_digit[-1])) last_digit--;
  // last_digit ends on the final digit, or on the first character when no later character is a
  // digit.
  last_digit = last_digit > name ? last_digit - 1 : name;

  C* before_run = last_digit;
  while (before_run > name && is_digit(*before_run)) before_run--;

  // In "name.part2_01.zep" the volume number is the 2, not the 01.
  const C* first_dot = find(name_part(name), C('.'));
  for (C* q = before_run; q > name && *q != '.'; q--)
    if (is_digit(*q)) return first_dot && first_dot < q ? q : last_digit;
  return last_digit;
}

// Example with the new numbering: "a.part09.zep" carries 9 into 0 and gives "a.part10.zep";
// "a.part9.zep" has no digit left of its 9, so the run widens to "a.part10.zep".
template <class C>
void next_name(C* name, bool old_numbering) {
  C* ext = extension_of(name);
  if (!ext) {
    ext = name + length_of(name);
    put_ascii(ext, ".zep");
  }
  // A name without an extension gets ".zep", and an empty, "exe" or "sfx" extension is replaced by
  // "zep", before any digit is counted.
  if (!ext[1] || extension_equals(ext, "exe") || extension_equals(ext, "sfx")) put_ascii(ext + 1, "zep");

  if (!old_numbering) {
    C* p = number_position(name);
    while (*p == '9') {
      *p = '0';
      if (p == name || !is_digit(p[-1])) {
        // The rest, terminator included, moves one place right; together with an appended ".zep"
        // this is why the buffer needs five more characters.
        memmove(p + 1, p, (length_of(p) + 1) * sizeof(C));  // one more digit: 9 -> 10
        *p = '1';
        return;
      }
      p--;
    }
    ++*p;
    return;
  }

  // name.zep, name.z00, name.z01 ... name.z99, name.{00 ...
  if (!is_digit(ext[2]) || !is_digit(ext[3])) {
    put_ascii(ext + 2, "00");
    return;
  }
  // Old numbering: "name.zep" becomes "name.z00", "name.z09" becomes "name.z10", and "name.z99"
  // carries into the extension's first letter, 'z' to '{', giving "name.{00"; a '9' in that place
  // becomes 'A'.
  for (C* p = ext + 3;; p--) {
    if (p == ext + 1) {
      *p = *p == '9' ? C('A') : C(*p + 1);
      return;
    }
    if (++*p <= '9') return;
    *p = '0';
  }
}

}  // namespace

char* volume_number_position(char* name) { return number_position(name); }

void next_volume_name(char* name, bool old_numbering) { next_name(name, old_numbering); }

void next_volume_name(wchar* name, bool old_numbering) { next_name(name, old_numbering); }
