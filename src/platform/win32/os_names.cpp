// Objects by name and directory searches.
#include "platform/win32/win32_convert.h"

namespace os {

namespace {

// The fields that the narrow and the wide search data share.
template <class FindData>
void fill_common(const FindData& data, FindRecord* record) {
  record->attributes = data.dwFileAttributes;
  // The size joins the two 32-bit halves: a high part of 1 and a low part of 5 give 4294967301.
  record->size = u64(data.nFileSizeHigh) << 32 | data.nFileSizeLow;
  record->creation_time = os_filetime(data.ftCreationTime);
  record->access_time = os_filetime(data.ftLastAccessTime);
  record->write_time = os_filetime(data.ftLastWriteTime);
}

// The narrow record empties the wide fields, and the wide one empties the narrow fields, so a
// reused record never keeps names from an earlier search of the other form.
void fill_record(const WIN32_FIND_DATAA& data, FindRecord* record) {
  fill_common(data, record);
  // copy_text cuts a name longer than the record's field and always terminates it.
  copy_text(record->name, count_of(record->name), data.cFileName);
  copy_text(record->short_name, count_of(record->short_name), data.cAlternateFileName);
  record->wide_name[0] = 0;
  record->wide_short_name[0] = 0;
}

void fill_record(const WIN32_FIND_DATAW& data, FindRecord* record) {
  fill_common(data, record);
  copy_text(record->wide_name, count_of(record->wide_name), data.cFileName);
  copy_text(record->wide_short_name, count_of(record->wide_short_name), data.cAlternateFileName);
  record->name[0] = 0;
  record->short_name[0] = 0;
}

}  // namespace

// On failure this returns INVALID_FILE_ATTRIBUTES, with every bit set.
u32 get_file_attributes(const char* name) { return GetFileAttributesA(name); }
u32 get_file_attributes(const wchar* name) { return GetFileAttributesW(win32_text(name)); }

bool set_file_attributes(const char* name, u32 attributes) { return SetFileAttributesA(name, attributes) != FALSE; }
bool set_file_attributes(const wchar* name, u32 attributes) {
  return SetFileAttributesW(win32_text(name), attributes) != FALSE;
}

bool delete_file(const char* name) { return DeleteFileA(name) != FALSE; }
bool delete_file(const wchar* name) { return DeleteFileW(win32_text(name)) != FALSE; }

bool create_directory(const char* name) { return CreateDirectoryA(name, nullptr) != FALSE; }
bool create_directory(const wchar* name) { return CreateDirectoryW(win32_text(name), nullptr) != FALSE; }

bool remove_directory(const char* name) { return RemoveDirectoryA(name) != FALSE; }
bool remove_directory(const wchar* name) { return RemoveDirectoryW(win32_text(name)) != FALSE; }

bool move_file(const char* from, const char* to) { return MoveFileA(from, to) != FALSE; }

bool full_path_name(const char* name, char* out, u32 size) {
  char* name_part;
  // Too small a buffer makes the call return the size it needs, which is at least size.
  DWORD length = GetFullPathNameA(name, size, out, &name_part);
  // Zero is failure. A length below size counts the characters written without the terminator, so
  // only that case means out holds the whole path. name_part is not used.
  return length != 0 && length < size;
}

// When nothing matches or the pattern fails, the handle returned is INVALID_HANDLE_VALUE and
// record stays untouched. An open search goes on with find_next with wide false and ends with
// find_close.
Handle find_first(const char* pattern, FindRecord* record) {
  WIN32_FIND_DATAA data;
  HANDLE search = FindFirstFileA(pattern, &data);
  if (search != INVALID_HANDLE_VALUE) fill_record(data, record);
  return os_handle(search);
}

// A search opened here must go on with find_next with wide true, because the record's form follows
// the call that is used.
Handle find_first(const wchar* pattern, FindRecord* record) {
  WIN32_FIND_DATAW data;
  HANDLE search = FindFirstFileW(win32_text(pattern), &data);
  if (search != INVALID_HANDLE_VALUE) fill_record(data, record);
  return os_handle(search);
}

// wide must match the find_first overload that opened search. The result is false at the end of
// the listing or on error, and record then keeps its last entry.
bool find_next(Handle search, bool wide, FindRecord* record) {
  if (wide) {
    WIN32_FIND_DATAW data;
    if (!FindNextFileW(win32_handle(search), &data)) return false;
    fill_record(data, record);
  } else {
    WIN32_FIND_DATAA data;
    if (!FindNextFileA(win32_handle(search), &data)) return false;
    fill_record(data, record);
  }
  return true;
}

void find_close(Handle search) { FindClose(win32_handle(search)); }

}  // namespace os
