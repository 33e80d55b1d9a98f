// Folders, directory searches, attributes, existence and deletion by name.
// Every call uses the wide name on the NT line when one is given.
#pragma once

#include "platform/base.h"
#include "platform/os.h"
#include "platform/time_record.h"

// Attributes and existence of the object a name gives; a final link is not
// followed (os::get_file_attributes).
u32 get_file_attributes(const char* name, const wchar* wide_name);
bool file_exists(const char* name, const wchar* wide_name);
// A folder, or a link or junction that stands for one.
bool is_dir_attribute(u32 attributes);
// A symbolic link or junction (a reparse point), whatever it leads to.
bool is_link_attribute(u32 attributes);
bool set_file_attributes(const char* name, const wchar* wide_name, u32 attributes);
bool clear_file_attributes(const char* name, const wchar* wide_name);
bool delete_file(const char* name, const wchar* wide_name);
// Removes a link or junction itself, to a file or to a folder; false for anything else.
bool delete_link(const char* name, const wchar* wide_name);

enum MakeDirResult { MKDIR_OK = 0, MKDIR_ERROR = 1, MKDIR_BAD_PATH = 2 };
MakeDirResult make_dir(const char* name, const wchar* wide_name, u32 attributes);

// The folders on the way to path are those before each backslash. The first
// given_folders of them are the destination's, passed whatever they are (a
// link there is the user's choice); beyond them a link or junction is never
// gone through, so that nothing lands outside the destination.

// Whether a folder on the way to path beyond the given ones is a link.
bool link_on_the_way(const char* path, const wchar* wide_path, int given_folders);
// Creates every folder on the way; with skip_last the last component is a
// file. False when it stopped at a link beyond the given folders.
bool create_path(const char* path, const wchar* wide_path, bool skip_last, int given_folders);
void set_dir_times(const char* name, const TimeRecord* modified, const TimeRecord* created, const TimeRecord* accessed);

struct FindData {
  char name[NAME_SIZE];
  wchar wide_name[NAME_SIZE];  // empty when the name is plain ASCII
  u64 size;
  u32 attributes;
  u32 dos_time;
  bool is_dir;
  TimeRecord modified, created, accessed;
  char short_name[NAME_SIZE];
  u64 creation_time, access_time, write_time;
};

class FindFile {
 public:
  FindFile();
  ~FindFile();
  FindFile(const FindFile&) = delete;
  FindFile& operator=(const FindFile&) = delete;

  // The wide mask is converted from the narrow one unless set_wide_mask gave
  // it first; a FindFile searches one mask.
  void set_mask(const char* mask);
  void set_wide_mask(const wchar* mask);
  // The next entry other than "." and ".."; false when there is none.
  bool next(FindData& data);
  // After next returned false: whether the search failed (the folder could
  // not be read) rather than ran out of entries.
  bool failed() const { return failed_; }
  // One search for exactly that name; false for names with wildcards.
  static bool find_file_info(const char* name, const wchar* wide_name, FindData& data);

 private:
  char mask_[NAME_SIZE];
  wchar wide_mask_[NAME_SIZE];
  bool first_;
  bool failed_;
  os::Handle find_handle_;
};
