/*
 * File wraps a system handle together with the names it was opened under. Each open or create
 * records the object in a fixed table, which close_all walks on a fatal exit, deleting new files
 * and closing the rest. Read, write, seek and close failures are reported and end the process
 * unless report_errors_ is off. FilePositionGuard uses the close count to put a position back only
 * on the same open file.
 */
#include "platform/file.h"

#include "platform/charset.h"
#include "platform/dirs.h"
#include "platform/error_state.h"
#include "platform/system.h"
#include "platform/text.h"
#include "platform/time_record.h"

namespace {

constexpr int OPEN_SLOTS = 256;
// Every open or created File takes the first free slot; when all 256 are taken the file goes
// unrecorded.
File* open_files[OPEN_SLOTS];
// Nonzero while close_all runs, so that a close that fails during it keeps its slot.
int closing_all = 0;

// A device read that fails with a large count is retried once with this many bytes.
constexpr u32 DEVICE_READ_LIMIT = 20000;

}  // namespace

File::File() : handle_(os::INVALID_HANDLE), is_new_file_(false), report_errors_(true), close_count_(0) {
  name_[0] = 0;
  wide_name_[0] = 0;
}

File::~File() {
  if (handle_ == os::INVALID_HANDLE) return;
  // A created file that is still open when destroyed counts as unfinished and is deleted, so a new
  // file must be closed to be kept.
  if (is_new_file_)
    remove();
  else
    close();
}

void File::store_names(const char* name, const wchar* wide_name) {
  if (wide_name)
    copy_text(wide_name_, wide_name, NAME_SIZE);
  else
    wide_name_[0] = 0;
  // Without a narrow name, one is made from the wide name, or left empty when that fails.
  if (name)
    copy_text(name_, name, NAME_SIZE);
  else if (!wide_name || !to_narrow(wide_name, name_, NAME_SIZE))
    name_[0] = 0;
}

static void close_all_for_fatal_exit() { File::close_all(); }

void File::record_open() {
  static bool cleanup_registered = false;
  // The fatal clean-up is registered with the first open, so FatalExit can close every file
  // recorded here.
  if (!cleanup_registered) {
    on_fatal_exit(close_all_for_fatal_exit);
    cleanup_registered = true;
  }
  for (File*& slot : open_files)
    if (!slot) {
      slot = this;
      return;
    }
}

void File::forget_open() {
  for (File*& slot : open_files)
    if (slot == this) slot = nullptr;
}

bool File::open(const char* name, const wchar* wide_name, bool for_update, bool shared) {
  u32 access = os::ACCESS_READ | (for_update ? u32(os::ACCESS_WRITE) : 0u);
  u32 share = os::SHARE_READ | (shared ? u32(os::SHARE_WRITE) : 0u);
  os::Handle h = use_wide_name(wide_name)
                     ? os::create_file(wide_name, access, share, os::OPEN_ONLY, os::FLAG_SEQUENTIAL_SCAN)
                     : os::create_file(name, access, share, os::OPEN_ONLY, os::FLAG_SEQUENTIAL_SCAN);
  is_new_file_ = false;
  if (h == os::INVALID_HANDLE) return false;
  handle_ = h;
  store_names(name, wide_name);
  record_open();
  return true;
}

bool File::open_or_report(const char* name, const wchar* wide_name) {
  if (open(name, wide_name)) return true;
  report_open_error(name ? name : "");
  return false;
}

bool File::create(const char* name, const wchar* wide_name, bool only_new) {
  u32 access = os::ACCESS_READ | os::ACCESS_WRITE;
  os::Disposition disposition = only_new ? os::CREATE_ONLY_NEW : os::CREATE_OR_TRUNCATE;
  handle_ = use_wide_name(wide_name) ? os::create_file(wide_name, access, os::SHARE_READ, disposition, 0)
                                     : os::create_file(name, access, os::SHARE_READ, disposition, 0);
  is_new_file_ = true;
  store_names(name, wide_name);
  if (handle_ == os::INVALID_HANDLE) return false;
  record_open();
  return true;
}

bool File::create_or_report(const char* name, const wchar* wide_name) {
  if (create(name, wide_name)) return true;
  SetExitCode(EXIT_CREATE);
  report_create_error(name ? name : "");
  return false;
}

bool File::close() {
  bool success = true;
  if (handle_ != os::INVALID_HANDLE) {
    success = os::close_handle(handle_);
    // Outside close_all a file is forgotten even when its close fails; during close_all the slot
    // stays and close_all reports false.
    if (success || closing_all == 0) forget_open();
    handle_ = os::INVALID_HANDLE;
    if (!success && report_errors_) {
      close_count_++;
      report_close_error();
    }
  }
  // close_count_ grows on every call, with or without a handle, and FilePositionGuard relies on
  // this.
  close_count_++;
  return success;
}

bool File::remove() {
  if (handle_ != os::INVALID_HANDLE) close();
  return delete_file(name_, wide_name_);
}

i32 File::raw_read(void* buffer, u32 count) {
  u32 done = 0;
  if (os::read_file(handle_, buffer, count, &done)) return i32(done);
  // A device or pipe may refuse one large read, so a single retry with DEVICE_READ_LIMIT bytes
  // returns fewer bytes instead of failing.
  if (is_device() && count > DEVICE_READ_LIMIT && os::read_file(handle_, buffer, DEVICE_READ_LIMIT, &done))
    return i32(done);
  return -1;
}

i32 File::read(void* buffer, u32 count) {
  i32 result = raw_read(buffer, count);
  if (result == -1 && report_errors_) report_read_error(name_);
  return result;
}

u8 File::get_byte() {
  u8 b = 0;
  return read(&b, 1) == 1 ? b : 0;
}

void File::write(const void* data, u32 count) {
  if (count == 0) return;
  for (;;) {
    u32 done = 0;
    if (os::write_file(handle_, data, count, &done) || !report_errors_) return;
    if (!ask_write_retry(name_)) report_write_error(name_);
    // A partial write is undone by seeking back, so the retry writes the whole block again: with
    // count 100 and done 40, the pointer moves back 40 bytes.
    if (done > 0 && done < count) seek(tell() - i64(done), os::FROM_BEGIN);
  }
}

bool File::raw_seek(i64 offset, os::SeekMethod method) {
  if (handle_ == os::INVALID_HANDLE) return true;
  if (offset < 0 && method != os::FROM_BEGIN) {
    // A negative offset from the current position or the end becomes an absolute one: -10 from the
    // end of a 100-byte file is position 90.
    offset += method == os::FROM_CURRENT ? tell() : length();
    method = os::FROM_BEGIN;
  }
  i64 position;
  return os::set_file_pointer(handle_, offset, method, &position);
}

void File::seek(i64 offset, os::SeekMethod method) {
  if (!raw_seek(offset, method) && report_errors_) report_seek_error();
}

i64 File::tell() {
  i64 position;
  if (os::set_file_pointer(handle_, 0, os::FROM_CURRENT, &position)) return position;
  if (report_errors_) report_seek_error();
  return -1;
}

i64 File::length() {
  // The guard puts the position back after the seek to the end.
  FilePositionGuard guard(*this);
  seek(0, os::FROM_END);
  return tell();
}

bool File::truncate() { return os::set_end_of_file(handle_); }

// Reserving is only a hint against fragmentation: when the space cannot be
// had, the file goes back to empty, so that nothing but written data can ever
// give it its length; the writes then meet the full disk themselves.
void File::reserve_size(u64 size) {
  if (!raw_seek(i64(size), os::FROM_BEGIN)) return;
  if (!truncate()) {
    seek(0, os::FROM_BEGIN);
    truncate();
  }
  seek(0, os::FROM_BEGIN);
}

void File::set_times(const TimeRecord* modified, const TimeRecord* created, const TimeRecord* accessed) {
  u64 m, c, a;
  os::set_file_time(handle_, filetime_or_null(created, c), filetime_or_null(accessed, a),
                    filetime_or_null(modified, m));
}

void File::set_attributes(u32 attributes) { set_file_attributes(name_, wide_name_, attributes); }

bool File::is_device() { return handle_ != os::INVALID_HANDLE && os::is_char_device_or_pipe(handle_); }

bool File::close_all() {
  closing_all++;
  bool result = true;
  for (File*& slot : open_files) {
    File* file = slot;
    if (!file) continue;
    // Reporting is turned off because close_all runs inside FatalExit, and a reported close
    // failure would call FatalExit again.
    file->report_errors_ = false;
    bool done = file->is_new_file_ ? file->remove() : file->close();
    if (done)
      slot = nullptr;
    else
      result = false;
  }
  closing_all--;
  return result;
}

FilePositionGuard::FilePositionGuard(File& file)
    : file_(file), position_(file.tell()), close_count_(file.close_count()) {}

FilePositionGuard::~FilePositionGuard() {
  // The position is restored only when the file has not been closed since the guard was made, so a
  // closed or reopened file is not moved.
  if (file_.close_count() == close_count_) file_.seek(position_, os::FROM_BEGIN);
}
