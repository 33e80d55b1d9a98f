// Files of the POSIX backend, with the Win32 rules the core relies on.
#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/os.h"
#include "platform/posix/posix_names.h"

namespace os {

namespace {

constexpr u64 UNIX_EPOCH_FILETIME = 116444736000000000ull;

int fd_of(Handle h) { return int(h); }

timespec to_timespec(const u64* filetime) {
  timespec t{};
  if (!filetime) {
    t.tv_nsec = UTIME_OMIT;
    return t;
  }
  i64 since_epoch = i64(*filetime - UNIX_EPOCH_FILETIME);
  t.tv_sec = since_epoch / 10000000;
  t.tv_nsec = (since_epoch % 10000000) * 100;
  if (t.tv_nsec < 0) {
    t.tv_sec--;
    t.tv_nsec += 1000000000;
  }
  return t;
}

// The open(2) mode of a file: reading or writing only as asked, as a Win32 handle allows.
int open_mode(u32 access) {
  if (!(access & ACCESS_WRITE)) return O_RDONLY;
  return (access & ACCESS_READ) ? O_RDWR : O_WRONLY;
}

Handle open_path(const std::string& path, u32 access, Disposition disposition, u32 flags) {
  struct stat st;
  bool exists = stat(path.c_str(), &st) == 0;
  bool folder = exists && S_ISDIR(st.st_mode);
  // Windows refuses to open a folder as a file, and to write to or truncate a
  // read-only file even for an administrator.
  if (folder && !(flags & FLAG_BACKUP_SEMANTICS)) {
    set_last_error(ERR_ACCESS_DENIED);
    return INVALID_HANDLE;
  }
  bool writes = (access & ACCESS_WRITE) || disposition != OPEN_ONLY;
  if (exists && !folder && writes && !(st.st_mode & S_IWUSR)) {
    set_last_error(ERR_ACCESS_DENIED);
    return INVALID_HANDLE;
  }
  // A folder is opened for its times, which a read-only descriptor can set.
  int mode = folder ? O_RDONLY : open_mode(access);
  if (disposition == CREATE_OR_TRUNCATE) mode |= O_CREAT | O_TRUNC;
  if (disposition == CREATE_ONLY_NEW) mode |= O_CREAT | O_EXCL;
  int fd = ::open(path.c_str(), mode | O_CLOEXEC, 0666);
  if (fd < 0) {
    set_error_from_errno(path);
    return INVALID_HANDLE;
  }
  set_last_error(ERR_SUCCESS);
  return Handle(fd);
}

}  // namespace

Handle create_file(const char* name, u32 access, u32, Disposition disposition, u32 flags) {
  return open_path(posix_path(name), access, disposition, flags);
}

Handle create_file(const wchar* name, u32 access, u32, Disposition disposition, u32 flags) {
  return open_path(posix_path(name), access, disposition, flags);
}

bool read_file(Handle h, void* buffer, u32 count, u32* done) {
  u8* p = static_cast<u8*>(buffer);
  *done = 0;
  while (*done < count) {
    ssize_t n = ::read(fd_of(h), p + *done, count - *done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      set_error_from_errno();
      return false;
    }
    if (n == 0) break;
    *done += u32(n);
  }
  return true;
}

bool write_file(Handle h, const void* data, u32 count, u32* done) {
  const u8* p = static_cast<const u8*>(data);
  *done = 0;
  while (*done < count) {
    ssize_t n = ::write(fd_of(h), p + *done, count - *done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      set_error_from_errno();
      return false;
    }
    *done += u32(n);
  }
  return true;
}

bool set_file_pointer(Handle h, i64 offset, SeekMethod method, i64* new_position) {
  int whence = method == FROM_BEGIN ? SEEK_SET : method == FROM_CURRENT ? SEEK_CUR : SEEK_END;
  off_t position = lseek(fd_of(h), off_t(offset), whence);
  if (position < 0) {
    set_error_from_errno();
    return false;
  }
  *new_position = position;
  return true;
}

bool set_end_of_file(Handle h) {
  off_t position = lseek(fd_of(h), 0, SEEK_CUR);
  if (position < 0 || ftruncate(fd_of(h), position) != 0) {
    set_error_from_errno();
    return false;
  }
  return true;
}

bool close_handle(Handle h) {
  if (::close(fd_of(h)) != 0) {
    set_error_from_errno();
    return false;
  }
  return true;
}

bool is_char_device_or_pipe(Handle h) {
  struct stat st;
  return fstat(fd_of(h), &st) == 0 && (S_ISCHR(st.st_mode) || S_ISFIFO(st.st_mode) || S_ISSOCK(st.st_mode));
}

// Creation times cannot be set here; the others are set with full precision.
bool set_file_time(Handle h, const u64*, const u64* accessed, const u64* modified) {
  timespec times[2] = {to_timespec(accessed), to_timespec(modified)};
  if (futimens(fd_of(h), times) != 0) {
    set_error_from_errno();
    return false;
  }
  return true;
}

}  // namespace os
