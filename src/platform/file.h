// One open file of the operating system, with its name in both forms.
//
// Failures are reported through the fixed reports of the error state (most of
// which end the program). Every open file is recorded in a process-wide table
// so that a fatal exit can close them all and delete unfinished outputs.
#pragma once

#include "platform/base.h"
#include "platform/os.h"

struct TimeRecord;

class File {
 public:
  File();
  // An output file destroyed while still open is deleted.
  virtual ~File();
  File(const File&) = delete;
  File& operator=(const File&) = delete;

  bool open(const char* name, const wchar* wide_name, bool for_update = false, bool shared = false);
  bool open_or_report(const char* name, const wchar* wide_name);
  // only_new: fails when the name exists, instead of truncating what is there.
  bool create(const char* name, const wchar* wide_name, bool only_new = false);
  bool create_or_report(const char* name, const wchar* wide_name);
  bool close();
  bool remove();

  // Bytes read, 0 at the end; -1 on failure when errors are not reported.
  i32 read(void* buffer, u32 count);
  u8 get_byte();
  void write(const void* data, u32 count);
  void seek(i64 offset, os::SeekMethod method);
  bool raw_seek(i64 offset, os::SeekMethod method);
  i64 tell();
  i64 length();
  bool truncate();
  void reserve_size(u64 size);
  void set_times(const TimeRecord* modified, const TimeRecord* created, const TimeRecord* accessed);
  void set_attributes(u32 attributes);
  bool is_device();
  bool is_open() const { return handle_ != os::INVALID_HANDLE; }

  const char* name() const { return name_; }
  const wchar* wide_name() const { return wide_name_; }
  u32 close_count() const { return close_count_; }

  // Closes every recorded file, deleting those still being written.
  static bool close_all();

 private:
  void store_names(const char* name, const wchar* wide_name);
  void record_open();
  void forget_open();
  i32 raw_read(void* buffer, u32 count);

  os::Handle handle_;
  bool is_new_file_;
  bool report_errors_;
  char name_[NAME_SIZE];
  wchar wide_name_[NAME_SIZE];
  u32 close_count_;
};

// Restores a file's position at scope end, unless the file was closed meanwhile.
class FilePositionGuard {
 public:
  explicit FilePositionGuard(File& file);
  ~FilePositionGuard();
  FilePositionGuard(const FilePositionGuard&) = delete;
  FilePositionGuard& operator=(const FilePositionGuard&) = delete;

 private:
  File& file_;
  i64 position_;
  u32 close_count_;
};
