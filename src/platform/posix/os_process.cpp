// Process, time and resource services of the POSIX backend.
#include <limits.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/mman.h>
#include <sys/random.h>
#include <time.h>
#include <unistd.h>

#include <string>

#include "platform/calendar.h"
#include "platform/os.h"

namespace os {

namespace {

// This is the tick count of the Unix epoch on the 100-nanosecond filetime scale.
constexpr u64 UNIX_EPOCH_FILETIME = 116444736000000000ull;
constexpr u64 TICKS_PER_SECOND = 10000000;
// Moves between a day count from 1601 and the 1970-based count that civil_from_days takes.
constexpr i64 DAYS_1601_TO_1970 = 134774;

// A civil date of days since 1970-01-01 (proleptic Gregorian).
void civil_from_days(i64 z, i64* y, unsigned* m, unsigned* d) {
  z += 719468;
  // era groups days into 400-year Gregorian cycles of 146097 days. Subtracting 146096 first turns
  // C's truncating division into floor division for negative z.
  i64 era = (z >= 0 ? z : z - 146096) / 146097;
  unsigned doe = unsigned(z - era * 146097);
  unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  // Months are counted from March (mp 0), so February and its leap day come last. mp 10 and 11
  // become January and February, and the year is raised by one for them.
  unsigned mp = (5 * doy + 2) / 153;
  *d = doy - (153 * mp + 2) / 5 + 1;
  *m = mp < 10 ? mp + 3 : mp - 9;
  *y = i64(yoe) + era * 400 + (*m <= 2);
}

}  // namespace

bool file_time_to_system_time(u64 time, SystemTime* out) {
  // Values with the top bit set are refused, as they would be negative as signed times.
  if (time >= 0x8000000000000000ull) return false;
  // The day count is shifted to 1970 as the base. A time of 0 gives -134774 days, which is
  // 1601-01-01.
  i64 days = i64(time / TICKS_PER_SECOND / 86400) - DAYS_1601_TO_1970;
  u64 in_day = time % (TICKS_PER_SECOND * 86400);
  i64 year;
  unsigned month, day;
  civil_from_days(days, &year, &month, &day);
  out->year = u16(year);
  out->month = u16(month);
  out->day = u16(day);
  // days % 7 is negative before 1970. Adding 7 keeps the sum positive, and the extra 4 makes day 0
  // Thursday, counting Sunday as 0.
  out->week_day = u16(((days % 7) + 7 + 4) % 7);  // 1970-01-01 was a Thursday
  out->hour = u16(in_day / (TICKS_PER_SECOND * 3600));
  out->minute = u16(in_day / (TICKS_PER_SECOND * 60) % 60);
  out->second = u16(in_day / TICKS_PER_SECOND % 60);
  out->milliseconds = u16(in_day / 10000 % 1000);
  return true;
}

bool system_time_to_file_time(const SystemTime& t, u64* out) {
  if (t.year < 1601 || t.year > 30827 || t.month < 1 || t.month > 12 || t.day < 1 || t.hour > 23 || t.minute > 59 ||
      t.second > 59 || t.milliseconds > 999)
    return false;
  // days_in_month bounds the day, so 29 February passes only in a leap year.
  if (t.day > days_in_month(t.year, t.month)) return false;
  i64 days = days_from_civil(t.year, t.month, t.day) + DAYS_1601_TO_1970;
  *out = (u64(days) * 86400 + t.hour * 3600u + t.minute * 60u + t.second) * TICKS_PER_SECOND + t.milliseconds * 10000u;
  return true;
}

bool file_time_to_local(u64 utc, u64* local) {
  // Only whole seconds are used to look up the offset.
  time_t seconds = time_t(i64(utc / TICKS_PER_SECOND) - i64(UNIX_EPOCH_FILETIME / TICKS_PER_SECOND));
  tm fields;
  if (!localtime_r(&seconds, &fields)) return false;
  *local = utc + u64(i64(fields.tm_gmtoff) * i64(TICKS_PER_SECOND));
  return true;
}

bool local_to_file_time(u64 local, u64* utc) {
  // The local time is split as if it were UTC, which yields its wall-clock fields for mktime.
  time_t wall = time_t(i64(local / TICKS_PER_SECOND) - i64(UNIX_EPOCH_FILETIME / TICKS_PER_SECOND));
  tm fields;
  if (!gmtime_r(&wall, &fields)) return false;
  // A tm_isdst of -1 lets mktime decide whether daylight saving applies.
  fields.tm_isdst = -1;
  time_t seconds = mktime(&fields);
  // -1 is also the valid result for one second before the epoch, so it counts as failure only when
  // the wall time was not -1 itself.
  if (seconds == time_t(-1) && wall != time_t(-1)) return false;
  *utc = u64(i64(seconds) * i64(TICKS_PER_SECOND) + i64(UNIX_EPOCH_FILETIME)) + local % TICKS_PER_SECOND;
  return true;
}

u32 tick_count() {
  timespec now;
  clock_gettime(CLOCK_MONOTONIC, &now);
  // The millisecond count wraps at 2^32, which is about 49.7 days.
  return u32(u64(now.tv_sec) * 1000 + u64(now.tv_nsec) / 1000000);
}

// The process's arguments joined as a Windows command line: the program quoted,
// and every argument with blanks.
const char* command_line() {
  // The line is built once. It stays valid for the life of the process because it is static.
  static std::string line;
  static bool built = false;
  if (built) return line.c_str();
  built = true;
  FILE* f = fopen("/proc/self/cmdline", "rb");
  if (!f) return nullptr;
  std::string raw;
  char chunk[4096];
  size_t n;
  while ((n = fread(chunk, 1, sizeof chunk, f)) > 0) raw.append(chunk, n);
  fclose(f);
  size_t start = 0;
  while (start < raw.size()) {
    // /proc/self/cmdline ends each argument with a NUL, so c_str from start reads exactly one
    // argument.
    std::string argument = raw.c_str() + start;
    start += argument.size() + 1;
    // The program is always quoted, as the shell starts programs, so that a
    // path with '/' is not taken for a switch.
    bool quote = line.empty() || argument.empty() || argument.find(' ') != std::string::npos;
    if (!line.empty()) line += ' ';
    line += quote ? "\"" + argument + "\"" : argument;
  }
  return line.c_str();
}

u32 module_file_name(char* out, u32 size) {
  if (size == 0) return 0;
  ssize_t n = readlink("/proc/self/exe", out, size);
  // A cut path names another file: none is given instead.
  if (n <= 0 || u32(n) >= size) {
    out[0] = 0;
    return 0;
  }
  out[n] = 0;
  return u32(n);
}

u32 module_file_name(wchar* out, u32 size) {
  if (size == 0) return 0;
  char utf8[PATH_MAX];
  // ansi_to_wide fails when out is too small, and the result is then empty.
  if (!module_file_name(utf8, sizeof utf8) || !ansi_to_wide(utf8, out, int(size))) {
    out[0] = 0;
    return 0;
  }
  u32 length = 0;
  while (out[length]) length++;
  return length;
}

// Overwrites an existing value; any failure of setenv becomes false.
bool set_environment_variable(const char* name, const char* value) { return setenv(name, value, 1) == 0; }

int nt_major_version() { return 10; }

void exit_process(int code) {
  fflush(nullptr);
  exit(code);
}

void debug_output(const char* text) { fputs(text, stderr); }

// Programs here carry no resources: the front end keeps its own texts.
int load_string(int, char* out, int size) {
  if (size > 0) out[0] = 0;
  return 0;
}

bool random_bytes(void* out, u32 count) {
  u8* p = static_cast<u8*>(out);
  while (count > 0) {
    // getrandom may return fewer bytes than asked, so the loop continues from where it stopped.
    ssize_t n = getrandom(p, count, 0);
    if (n <= 0) return false;
    p += n;
    count -= u32(n);
  }
  return true;
}

void* alloc_pages(size_t size) {
  // mmap rounds the size up to whole pages. free_pages must get the same size back.
  void* pages = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  return pages == MAP_FAILED ? nullptr : pages;
}

void free_pages(void* pages, size_t size) {
  if (pages) munmap(pages, size);
}

}  // namespace os
