// Objects by name and directory searches of the POSIX backend.
#include <ctype.h>
#include <dirent.h>
#include <errno.h>
#include <limits.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <memory>
#include <string>

#include "platform/os.h"
#include "platform/posix/posix_names.h"

namespace os {

namespace {

// Filetime counts 100-nanosecond ticks, and this constant is the tick count where Unix time 0
// falls, so adding it moves a Unix timestamp onto that scale.
constexpr u64 UNIX_EPOCH_FILETIME = 116444736000000000ull;

// Seconds are scaled by 10,000,000 ticks and nanoseconds are divided by 100. For example, tv_sec 1
// and tv_nsec 250 give the epoch constant plus 10,000,002, and the remaining 50 ns are dropped.
u64 filetime_of(const timespec& t) { return UNIX_EPOCH_FILETIME + u64(t.tv_sec) * 10000000 + u64(t.tv_nsec / 100); }

// DOS attributes: folder, device for pipes, sockets and device nodes, and
// read-only for a file without owner write permission.
u32 attributes_of(const struct stat& st) {
  // The folder test comes first, so a folder never gets the archive or read-only bits.
  if (S_ISDIR(st.st_mode)) return ATTR_DIRECTORY;
  // A symbolic link only reaches this test when object_at could not follow it, and it then passes
  // as a plain file.
  if (!S_ISREG(st.st_mode) && !S_ISLNK(st.st_mode)) return ATTR_DEVICE;
  // Only the owner's write bit decides read-only; the group and other bits are ignored.
  return ATTR_ARCHIVE | ((st.st_mode & S_IWUSR) ? 0 : ATTR_READONLY);
}

// The object at path as Windows shows it: a symbolic link is a reparse point,
// a folder when it leads to one, and exists even when it leads nowhere. st
// describes what the link leads to when it leads somewhere.
bool object_at(const std::string& path, u32* attributes, struct stat* st) {
  struct stat link;
  // lstat runs first so that a link whose target is gone still exists. stat is then tried so that
  // st describes the target.
  if (lstat(path.c_str(), &link) != 0) return false;
  bool is_link = S_ISLNK(link.st_mode);
  // For a dangling link st keeps the link itself, so attributes_of gives archive plus reparse
  // point.
  if (!is_link || stat(path.c_str(), st) != 0) *st = link;
  *attributes = attributes_of(*st) | (is_link ? ATTR_REPARSE_POINT : 0);
  return true;
}

u32 attributes_at(const std::string& path) {
  struct stat st;
  u32 attributes;
  // The error is recorded with the path, so a name whose parent folder is also missing reports a
  // missing path rather than a missing file.
  if (!object_at(path, &attributes, &st)) {
    set_error_from_errno(path);
    return INVALID_ATTRIBUTES;
  }
  return attributes;
}

bool set_attributes_at(const std::string& path, u32 attributes) {
  struct stat st;
  // stat follows links, so the permissions of a link's target are changed. A dangling link fails
  // with the errno of the missing target.
  if (stat(path.c_str(), &st) != 0) {
    set_error_from_errno(path);
    return false;
  }
  // A read-only folder on Windows still takes new files, so folders keep their permissions.
  if (S_ISDIR(st.st_mode)) return true;
  // Keeps the permission and setuid, setgid and sticky bits and drops the file type bits, which
  // chmod does not take.
  mode_t mode = st.st_mode & 07777;
  // Setting read-only clears write for owner, group and others, so 0664 becomes 0444. Clearing it
  // restores only the owner's bit, so 0444 becomes 0644.
  mode = (attributes & ATTR_READONLY) ? mode & ~mode_t(0222) : mode | S_IWUSR;
  if (chmod(path.c_str(), mode) != 0) {
    set_error_from_errno(path);
    return false;
  }
  return true;
}

// DeleteFile refuses folders, folder links among them, and read-only files;
// a file link goes whatever its target allows.
bool delete_at(const std::string& path) {
  struct stat st;
  u32 attributes;
  if (!object_at(path, &attributes, &st)) {
    set_error_from_errno(path);
    return false;
  }
  bool is_link = attributes & ATTR_REPARSE_POINT;
  // A link's own read-only state is not checked, and unlink then removes the link and leaves its
  // target.
  if ((attributes & ATTR_DIRECTORY) || (!is_link && (attributes & ATTR_READONLY))) {
    set_last_error(ERR_ACCESS_DENIED);
    return false;
  }
  if (unlink(path.c_str()) != 0) {
    set_error_from_errno(path);
    return false;
  }
  return true;
}

bool mkdir_at(const std::string& path) {
  // The mode 0777 is narrowed by the process umask.
  if (mkdir(path.c_str(), 0777) != 0) {
    set_error_from_errno(path);
    return false;
  }
  return true;
}

// RemoveDirectory takes an empty folder, or a folder link itself.
bool rmdir_at(const std::string& path) {
  struct stat st;
  u32 attributes;
  if (!object_at(path, &attributes, &st)) {
    set_error_from_errno(path);
    return false;
  }
  // A file or a file link is refused before any removal is tried.
  if (!(attributes & ATTR_DIRECTORY)) {
    set_last_error(267);  // ERROR_DIRECTORY
    return false;
  }
  // A folder link is removed with unlink, which leaves the folder it leads to. rmdir fails on a
  // folder that still has entries.
  int result = (attributes & ATTR_REPARSE_POINT) ? unlink(path.c_str()) : rmdir(path.c_str());
  if (result != 0) {
    set_error_from_errno(path);
    return false;
  }
  return true;
}

// FindFirstFile's wildcards: '*' any run, '?' one character, letter case ignored.
bool pattern_matches(const char* pattern, const char* name) {
  // "*.*" is taken as every name, including names without a dot, which the general loop below
  // would reject.
  if (strcmp(pattern, "*.*") == 0) return true;
  for (;;) {
    // A star tries every suffix of the name, skipping the fewest characters first, through
    // recursion. The call after the loop tries the empty suffix, so "a*b" can end exactly at the
    // name's end.
    if (*pattern == '*') {
      pattern++;
      if (!*pattern) return true;
      for (; *name; name++)
        if (pattern_matches(pattern, name)) return true;
      return pattern_matches(pattern, name);
    }
    // Stars are handled before this test, so a pattern left with only '*' still matches an
    // exhausted name.
    if (!*name) return !*pattern;
    // Bytes are compared one at a time, so '?' matches a single byte of a multibyte UTF-8 name,
    // not a whole character.
    if (*pattern != '?' && toupper(u8(*pattern)) != toupper(u8(*name))) return false;
    pattern++;
    name++;
  }
}

// The state behind a find handle. The handle is this pointer cast, find_close deletes it, and the
// destructor closes any open directory.
struct Search {
  ~Search() {
    if (dir) closedir(dir);
  }
  DIR* dir = nullptr;  // null for a search of one exact name, already returned
  std::string folder;
  std::string pattern;
};

void copy_wide(wchar* out, const char* utf8) {
  // A name that does not fit in NAME_SIZE units comes out empty.
  if (!ansi_to_wide(utf8, out, NAME_SIZE)) out[0] = 0;
}

bool fill_record(const std::string& path, const char* name, bool wide, FindRecord* record) {
  struct stat st;
  u32 attributes;
  if (!object_at(path, &attributes, &st)) return false;
  *record = FindRecord{};
  record->attributes = attributes;
  // Folders report size 0. The creation time is taken from st_ctim, which on POSIX is the time of
  // the last status change.
  record->size = S_ISDIR(st.st_mode) ? 0 : u64(st.st_size);
  record->write_time = filetime_of(st.st_mtim);
  record->access_time = filetime_of(st.st_atim);
  record->creation_time = filetime_of(st.st_ctim);
  // The narrow name is cut by snprintf to fit the record, while a wide name that is too long is
  // left empty.
  if (wide)
    copy_wide(record->wide_name, name);
  else
    snprintf(record->name, sizeof record->name, "%s", name);
  return true;
}

bool next_entry(Search* search, bool wide, FindRecord* record) {
  while (dirent* entry = readdir(search->dir)) {
    if (!pattern_matches(search->pattern.c_str(), entry->d_name)) continue;
    // Entries that can no longer be examined, such as names removed after readdir listed them, are
    // skipped rather than reported. "." and ".." are returned when the pattern matches them.
    if (fill_record(search->folder + entry->d_name, entry->d_name, wide, record)) return true;
  }
  return false;
}

Handle start_search(const std::string& pattern_path, bool wide, FindRecord* record) {
  size_t slash = pattern_path.rfind('/');
  std::unique_ptr<Search> search(new Search);
  search->folder = slash == std::string::npos ? "" : pattern_path.substr(0, slash + 1);
  search->pattern = pattern_path.substr(slash == std::string::npos ? 0 : slash + 1);
  // A path that ends in a slash leaves no pattern.
  if (search->pattern.empty()) {
    set_last_error(ERR_FILE_NOT_FOUND);
    return INVALID_HANDLE;
  }
  // Without wildcards only the one named object is reported, and the search keeps no directory, so
  // find_next answers that there are no more files.
  if (search->pattern.find_first_of("*?") == std::string::npos) {
    if (!fill_record(pattern_path, search->pattern.c_str(), wide, record)) {
      set_error_from_errno(pattern_path);
      return INVALID_HANDLE;
    }
    // release hands ownership to the caller. On every earlier return, unique_ptr frees the search
    // and closes its directory.
    return Handle(search.release());
  }
  search->dir = opendir(search->folder.empty() ? "." : search->folder.c_str());
  if (!search->dir) {
    // Windows reports a folder to search that is missing as a missing path.
    if (errno == ENOENT)
      set_last_error(ERR_PATH_NOT_FOUND);
    else
      set_error_from_errno();
    return INVALID_HANDLE;
  }
  if (!next_entry(search.get(), wide, record)) {
    set_last_error(ERR_FILE_NOT_FOUND);
    return INVALID_HANDLE;
  }
  return Handle(search.release());
}

}  // namespace

// Each public entry turns the name into a slash path and delegates; wide names go through UTF-8
// first.
u32 get_file_attributes(const char* name) { return attributes_at(posix_path(name)); }
u32 get_file_attributes(const wchar* name) { return attributes_at(posix_path(name)); }
bool set_file_attributes(const char* name, u32 attributes) { return set_attributes_at(posix_path(name), attributes); }
bool set_file_attributes(const wchar* name, u32 attributes) { return set_attributes_at(posix_path(name), attributes); }
bool delete_file(const char* name) { return delete_at(posix_path(name)); }
bool delete_file(const wchar* name) { return delete_at(posix_path(name)); }
bool create_directory(const char* name) { return mkdir_at(posix_path(name)); }
bool create_directory(const wchar* name) { return mkdir_at(posix_path(name)); }
bool remove_directory(const char* name) { return rmdir_at(posix_path(name)); }
bool remove_directory(const wchar* name) { return rmdir_at(posix_path(name)); }

// MoveFile does not replace an existing target.
bool move_file(const char* from, const char* to) {
  std::string source = posix_path(from), target = posix_path(to);
  struct stat st;
  if (lstat(source.c_str(), &st) != 0) {
    set_error_from_errno(source);
    return false;
  }
  // lstat is used instead of stat, so a dangling link at the target still counts as existing and
  // rename does not replace it.
  if (lstat(target.c_str(), &st) == 0) {
    set_last_error(ERR_ALREADY_EXISTS);
    return false;
  }
  if (rename(source.c_str(), target.c_str()) != 0) {
    set_error_from_errno(target);
    return false;
  }
  return true;
}

bool full_path_name(const char* name, char* out, u32 size) {
  std::string path = posix_path(name);
  if (path.empty() || path[0] != '/') {
    char cwd[PATH_MAX];
    if (!getcwd(cwd, sizeof cwd)) return false;
    // A relative name is placed under the working directory, and an empty name becomes the working
    // directory itself.
    path = std::string(cwd) + "/" + path;
  }
  // Resolve "." and ".." lexically, as GetFullPathName does.
  std::string result;
  size_t start = 0;
  // The test uses <= so that the text after the last slash is handled too. start then passes the
  // size and the loop ends.
  while (start <= path.size()) {
    size_t end = path.find('/', start);
    if (end == std::string::npos) end = path.size();
    std::string part = path.substr(start, end - start);
    // ".." drops the last component kept so far: "/a/b/../c" gives "/a/c". At the root result
    // stays empty, so "/.." gives "/".
    if (part == "..") {
      size_t cut = result.rfind('/');
      result.erase(cut == std::string::npos ? 0 : cut);
    } else if (!part.empty() && part != ".") {
      result += "/" + part;
    }
    start = end + 1;
  }
  if (result.empty()) result = "/";
  // A trailing slash in the input is kept, so "/a/b/" gives "/a/b/".
  if (path.back() == '/' && result.back() != '/') result += '/';
  // size counts the terminator. A buffer that is too small returns false without copying and
  // without setting an error.
  if (result.size() + 1 > size) return false;
  memcpy(out, result.c_str(), result.size() + 1);
  return true;
}

bool final_path_name(const char* name, char* out, u32 size) {
  char resolved[PATH_MAX];
  // Unlike full_path_name, realpath follows links, resolves ".." on disk, and needs the object to
  // exist.
  if (!realpath(posix_path(name).c_str(), resolved)) {
    set_error_from_errno();
    return false;
  }
  size_t length = strlen(resolved);
  // A buffer that is too small returns false without setting an error.
  if (length + 1 > size) return false;
  memcpy(out, resolved, length + 1);
  return true;
}

Handle find_first(const char* pattern, FindRecord* record) { return start_search(posix_path(pattern), false, record); }

Handle find_first(const wchar* pattern, FindRecord* record) { return start_search(posix_path(pattern), true, record); }

bool find_next(Handle handle, bool wide, FindRecord* record) {
  // The handle must come from find_first and must not have been closed yet.
  Search* search = reinterpret_cast<Search*>(handle);
  if (!search->dir || !next_entry(search, wide, record)) {
    set_last_error(ERR_NO_MORE_FILES);
    return false;
  }
  return true;
}

// Deleting the search closes its directory through ~Search.
void find_close(Handle handle) { delete reinterpret_cast<Search*>(handle); }

}  // namespace os
