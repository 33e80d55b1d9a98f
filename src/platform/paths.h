// Operations on file names and paths. Separators are '\' and '/'. Operations
// on narrow names step over double-byte characters where noted.
#pragma once

#include "platform/base.h"

inline bool is_path_separator(int c) { return c == '\\' || c == '/'; }

// The character after the last separator (or after a drive prefix "X:").
const char* point_to_name(const char* path);
char* point_to_name(char* path);
const wchar* point_to_name_wide(const wchar* path);
wchar* point_to_name_wide(wchar* path);
const char* point_to_last_char(const char* path);
// The last '.' of the name part, or null.
const char* get_extension(const char* path);
char* get_extension(char* path);
bool extension_is(const char* path, const char* ext);
bool has_wildcards(const char* name, const wchar* wide_name);

void copy_path_part(const char* path, char* dest);
void remove_name_from_path(char* path);
const wchar* null_to_empty(const wchar* text);

bool is_drive_letter_path(const char* path);
void get_path_root(const char* path, char* root);
void full_path_name(const char* src, char* dest);
char* slashes_to_backslashes(char* src, char* dest, size_t dest_size);

bool is_valid_name(const char* name);
void make_name_usable(char* name, bool strict);
// The part of an archived path that may be used below the destination folder;
// copied into dest (NAME_SIZE) when dest is given.
const char* safe_relative_path(const char* path, char* dest);
const wchar* safe_relative_path_wide(const wchar* path, wchar* dest);
u32 split_version_suffix(char* name, wchar* wide_name, bool cut);

// The folders that path names on its way, as create_path walks them: one
// per backslash, the separator that output names are built with.
int folder_count(const char* path);

// The name of the next volume, in place; the buffer needs room for 5 more
// characters. Both forms follow the same rules, so the wide name of a volume
// leads to the wide name of the next one.
void next_volume_name(char* name, bool old_numbering);
void next_volume_name(wchar* name, bool old_numbering);
char* volume_number_position(char* name);
