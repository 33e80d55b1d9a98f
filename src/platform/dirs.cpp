/*
 * Wraps the system's name-based calls so that each takes the wide or the narrow form of a name. It
 * builds folder paths one component at a time, refusing to go through links beyond the
 * destination's own folders, sets folder times and runs directory searches. for_each_folder is the
 * shared walk behind link_on_the_way and create_path. find_entry does one search step for both
 * FindFile and find_file_info, filling a FindData whose name carries the mask's folder part. A
 * FindFile keeps its search handle between calls to next and closes it when a new search starts or
 * the object is destroyed.
 */
#include "platform/dirs.h"

#include "platform/charset.h"
#include "platform/paths.h"
#include "platform/system.h"
#include "platform/text.h"

u32 get_file_attributes(const char* name, const wchar* wide_name) {
  return use_wide_name(wide_name) ? os::get_file_attributes(wide_name) : os::get_file_attributes(name);
}

bool file_exists(const char* name, const wchar* wide_name) {
  return get_file_attributes(name, wide_name) != os::INVALID_ATTRIBUTES;
}

bool is_dir_attribute(u32 attributes) {
  return attributes != os::INVALID_ATTRIBUTES && (attributes & os::ATTR_DIRECTORY);
}

bool is_link_attribute(u32 attributes) {
  return attributes != os::INVALID_ATTRIBUTES && (attributes & os::ATTR_REPARSE_POINT);
}

bool set_file_attributes(const char* name, const wchar* wide_name, u32 attributes) {
  return use_wide_name(wide_name) ? os::set_file_attributes(wide_name, attributes)
                                  : os::set_file_attributes(name, attributes);
}

bool clear_file_attributes(const char* name, const wchar* wide_name) { return set_file_attributes(name, wide_name, 0); }

bool delete_file(const char* name, const wchar* wide_name) {
  return use_wide_name(wide_name) ? os::delete_file(wide_name) : os::delete_file(name);
}

// A folder link goes as a folder does, so its target is never touched.
bool delete_link(const char* name, const wchar* wide_name) {
  u32 attributes = get_file_attributes(name, wide_name);
  if (!is_link_attribute(attributes)) return false;
  if (!is_dir_attribute(attributes)) return delete_file(name, wide_name);
  return use_wide_name(wide_name) ? os::remove_directory(wide_name) : os::remove_directory(name);
}

MakeDirResult make_dir(const char* name, const wchar* wide_name, u32 attributes) {
  bool created = use_wide_name(wide_name) ? os::create_directory(wide_name) : os::create_directory(name);
  if (created) {
    // The attributes are applied only to a folder this call created, and a failure to apply them
    // does not change the result.
    set_file_attributes(name, wide_name, attributes);
    return MKDIR_OK;
  }
  u32 error = os::last_error();
  // Not-found errors mean a parent folder is missing; anything else, an already existing folder
  // included, is MKDIR_ERROR.
  return error == os::ERR_FILE_NOT_FOUND || error == os::ERR_PATH_NOT_FOUND ? MKDIR_BAD_PATH : MKDIR_ERROR;
}

namespace {

// Calls visit(folder, wide_folder) for every folder on the way to path until
// it returns false; false then. Folders are walked by wide units when there
// is a wide name; the narrow name keeps pace one character per unit, for
// systems that take only the narrow form.
template <class Visit>
bool for_each_folder(const char* path, const wchar* wide_path, Visit visit) {
  if (!wide_path || !wide_path[0]) {
    // Each folder is the text before a backslash, copied with a size of its length plus the
    // terminator; for C:\out\a\f.txt the visits are C:, C:\out and C:\out\a. The walk stops after
    // NAME_SIZE bytes.
    for (const char* p = path; *p && p - path < NAME_SIZE; p = next_char(p)) {
      if (*p != '\\') continue;
      char folder[NAME_SIZE];
      copy_text(folder, path, size_t(p - path) + 1);
      if (!visit(folder, nullptr)) return false;
    }
    return true;
  }
  const char* narrow_end = path;
  // i counts wide units and narrow_end has moved i characters into path, so the narrow prefix of
  // the same length is used while path lasts. Once path runs out, the wide folder is converted
  // instead, and an empty narrow folder is passed when that fails.
  for (int i = 0; i < NAME_SIZE && wide_path[i]; i++) {
    if (wide_path[i] == '\\') {
      wchar wide_folder[NAME_SIZE];
      char folder[NAME_SIZE];
      copy_text(wide_folder, wide_path, size_t(i) + 1);
      if (*narrow_end)
        copy_text(folder, path, size_t(narrow_end - path) + 1);
      else if (!to_narrow(wide_folder, folder, NAME_SIZE))
        folder[0] = 0;
      if (!visit(folder, wide_folder)) return false;
    }
    if (*narrow_end) narrow_end = next_char(narrow_end);
  }
  return true;
}

}  // namespace

bool link_on_the_way(const char* path, const wchar* wide_path, int given_folders) {
  int index = 0;
  // The walk stops, and this returns true, at the first folder past the given ones that is a link.
  // With given_folders 2 and D:\out\a\f.txt, D: and D:\out pass unchecked and only D:\out\a is
  // examined.
  return !for_each_folder(path, wide_path, [&](const char* folder, const wchar* wide_folder) {
    return index++ < given_folders || !is_link_attribute(get_file_attributes(folder, wide_folder));
  });
}

bool create_path(const char* path, const wchar* wide_path, bool skip_last, int given_folders) {
  int index = 0;
  bool passed = for_each_folder(path, wide_path, [&](const char* folder, const wchar* wide_folder) {
    // Each folder is checked before it is made, so nothing is created under a link beyond the
    // given folders.
    if (index++ >= given_folders && is_link_attribute(get_file_attributes(folder, wide_folder))) return false;
    make_dir(folder, wide_folder, 0);  // existing folders simply fail
    return true;
  });
  // Without skip_last the whole path is a folder too, unless it ends in a separator, because then
  // the walk has already made its last folder.
  if (passed && !skip_last && !is_path_separator(*point_to_last_char(path))) make_dir(path, wide_path, 0);
  return passed;
}

void set_dir_times(const char* name, const TimeRecord* modified, const TimeRecord* created,
                   const TimeRecord* accessed) {
  if (nt_major_version() == 0) return;  // folder times cannot be set on Windows 9x
  u32 attributes = get_file_attributes(name, nullptr);
  // A read-only folder has the attribute lifted while it is open for writing and given back
  // afterwards.
  bool was_read_only = attributes != os::INVALID_ATTRIBUTES && (attributes & os::ATTR_READONLY);
  if (was_read_only) set_file_attributes(name, nullptr, 0);

  // Backup semantics is what lets the system open a folder, rather than only a file, as a handle.
  os::Handle folder = os::create_file(name, os::ACCESS_WRITE, os::SHARE_READ | os::SHARE_WRITE, os::OPEN_ONLY,
                                      os::FLAG_BACKUP_SEMANTICS);
  if (folder != os::INVALID_HANDLE) {
    u64 m, c, a;
    // The times go in the order creation, access, write that the system call takes, the reverse of
    // this function's parameters.
    os::set_file_time(folder, filetime_or_null(created, c), filetime_or_null(accessed, a),
                      filetime_or_null(modified, m));
    os::close_handle(folder);
  }
  // Put back even when the folder could not be opened, so a failure leaves it as it was.
  if (was_read_only) set_file_attributes(name, nullptr, attributes);
}

namespace {

void fill_common(FindData& data, const os::FindRecord& record) {
  data.size = record.size;
  data.attributes = record.attributes;
  data.is_dir = is_dir_attribute(record.attributes);
  data.creation_time = record.creation_time;
  data.access_time = record.access_time;
  data.write_time = record.write_time;
  time_from_filetime(data.modified, record.write_time);
  time_from_filetime(data.created, record.creation_time);
  time_from_filetime(data.accessed, record.access_time);
  data.dos_time = time_to_dos(data.modified);
}

// FindFirstFile without a handle, else FindNextFile; a search that ends is closed.
template <class C>
os::Handle search_step(os::Handle handle, const C* pattern, os::FindRecord& record) {
  if (handle == os::INVALID_HANDLE) return os::find_first(pattern, &record);
  // The pattern's character size tells find_next whether to fill the wide or the narrow names of
  // the record.
  if (os::find_next(handle, sizeof(C) == sizeof(wchar), &record)) return handle;
  os::find_close(handle);
  return os::INVALID_HANDLE;
}

// Starts a search (handle invalid) or continues one; the result is the
// search handle, invalid when no further entry exists. Names found are the
// pattern's folder part followed by the entry's name.
os::Handle find_entry(os::Handle handle, const char* mask, const wchar* wide_mask, FindData& data) {
  os::FindRecord record;
  // Systems of the NT line search by a wide pattern, taken from the wide mask or converted from
  // the narrow one; the others search by a narrow pattern.
  if (nt_major_version() != 0) {
    wchar pattern[NAME_SIZE];
    if (wide_mask[0])
      copy_text(pattern, wide_mask, NAME_SIZE);
    else if (!to_wide(mask, pattern, NAME_SIZE))
      pattern[0] = 0;
    // On a continued search the pattern supplies only the folder part, since search_step ignores
    // it when a handle is given.
    handle = search_step(handle, pattern, record);
    if (handle == os::INVALID_HANDLE) return handle;
    *point_to_name_wide(pattern) = 0;
    copy_text(data.wide_name, pattern, NAME_SIZE);
    append_text(data.wide_name, record.wide_name, NAME_SIZE);
    if (!to_narrow(data.wide_name, data.name, NAME_SIZE)) data.name[0] = 0;
    if (!to_narrow(record.wide_short_name, data.short_name, NAME_SIZE)) data.short_name[0] = 0;
    // A plain ASCII name keeps no wide form, so callers use the narrow one.
    if (is_plain_ascii(data.wide_name)) data.wide_name[0] = 0;
  } else {
    char pattern[NAME_SIZE];
    if (mask[0])
      copy_text(pattern, mask, NAME_SIZE);
    else if (!to_narrow(wide_mask, pattern, NAME_SIZE))
      pattern[0] = 0;
    handle = search_step(handle, pattern, record);
    if (handle == os::INVALID_HANDLE) return handle;
    *point_to_name(pattern) = 0;
    copy_text(data.name, pattern, NAME_SIZE);
    append_text(data.name, record.name, NAME_SIZE);
    copy_text(data.short_name, record.short_name, NAME_SIZE);
    // Plain names keep no wide form, as above.
    if (is_plain_ascii(data.name) || !to_wide(data.name, data.wide_name, NAME_SIZE)) data.wide_name[0] = 0;
  }
  fill_common(data, record);
  return handle;
}

bool is_dot_entry(const char* name) {
  // data.name carries the folder part, so only the final component is compared.
  const char* part = point_to_name(name);
  return strcmp(part, ".") == 0 || strcmp(part, "..") == 0;
}

}  // namespace

FindFile::FindFile() : first_(true), failed_(false), find_handle_(os::INVALID_HANDLE) {
  mask_[0] = 0;
  wide_mask_[0] = 0;
}

FindFile::~FindFile() {
  if (find_handle_ != os::INVALID_HANDLE) os::find_close(find_handle_);
}

void FindFile::set_mask(const char* mask) {
  copy_text(mask_, mask, NAME_SIZE);
  if (!wide_mask_[0] && !to_wide(mask, wide_mask_, NAME_SIZE)) wide_mask_[0] = 0;
  first_ = true;
}

void FindFile::set_wide_mask(const wchar* mask) {
  copy_text(wide_mask_, mask, NAME_SIZE);
  first_ = true;
}

bool FindFile::next(FindData& data) {
  // The narrow mask is required even when a wide one was given, so without set_mask nothing is
  // found.
  if (!mask_[0]) return false;
  do {
    if (first_) {
      if (find_handle_ != os::INVALID_HANDLE) os::find_close(find_handle_);  // a search begun before
      find_handle_ = find_entry(os::INVALID_HANDLE, mask_, wide_mask_, data);
      first_ = false;
    } else if (find_handle_ != os::INVALID_HANDLE) {
      find_handle_ = find_entry(find_handle_, mask_, wide_mask_, data);
    }
    if (find_handle_ == os::INVALID_HANDLE) {
      u32 error = os::last_error();
      // File-not-found and no-more-files end a search normally; any other error marks it failed.
      failed_ = error != os::ERR_FILE_NOT_FOUND && error != os::ERR_NO_MORE_FILES;
      return false;
    }
  } while (is_dot_entry(data.name));
  return true;
}

bool FindFile::find_file_info(const char* name, const wchar* wide_name, FindData& data) {
  if (has_wildcards(name, wide_name)) return false;
  // Wildcard names were refused above, so this single search matches only that name. Its handle is
  // closed at once, and null names become empty ones.
  os::Handle handle = find_entry(os::INVALID_HANDLE, name ? name : "", null_to_empty(wide_name), data);
  if (handle == os::INVALID_HANDLE) return false;
  os::find_close(handle);
  return true;
}
