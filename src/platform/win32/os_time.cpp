// FILETIME conversions and the tick count.
#include "platform/calendar.h"
#include "platform/win32/win32_convert.h"

namespace os {

// Uses the time zone and daylight rule in force now, not those in force at utc.
bool file_time_to_local(u64 utc, u64* local) {
  FILETIME in = win32_filetime(utc), out;
  if (!FileTimeToLocalFileTime(&in, &out)) return false;
  *local = os_filetime(out);
  return true;
}

bool local_to_file_time(u64 local, u64* utc) {
  FILETIME in = win32_filetime(local), out;
  if (!LocalFileTimeToFileTime(&in, &out)) return false;
  *utc = os_filetime(out);
  return true;
}

bool file_time_to_system_time(u64 time, SystemTime* out) {
  FILETIME in = win32_filetime(time);
  SYSTEMTIME t;
  if (!FileTimeToSystemTime(&in, &t)) return false;
  *out = SystemTime{t.wYear, t.wMonth, t.wDayOfWeek, t.wDay, t.wHour, t.wMinute, t.wSecond, t.wMilliseconds};
  return true;
}

bool system_time_to_file_time(const SystemTime& time, u64* out) {
  // Wine takes February 29 of a common year for March 1; Windows refuses it.
  if (time.month == 2 && time.day == 29 && !is_leap_year(time.year)) return false;
  // SystemTimeToFileTime ignores week_day; it is passed along only to fill the structure.
  SYSTEMTIME t = {time.year, time.month,  time.week_day, time.day,
                  time.hour, time.minute, time.second,   time.milliseconds};
  FILETIME result;
  if (!SystemTimeToFileTime(&t, &result)) return false;
  *out = os_filetime(result);
  return true;
}

// Milliseconds since the system started. The count wraps to 0 after about 49.7 days, so elapsed
// times are differences taken in u32.
u32 tick_count() { return GetTickCount(); }

}  // namespace os
