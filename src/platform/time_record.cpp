/*
 * Converts between TimeRecord, a local broken-down time, and UTC FILETIME values through the os
 * calls, and packs and unpacks DOS date-time words. time_from_filetime goes UTC to local to
 * fields, keeping the sub-second part in remainder. time_to_filetime validates the fields and
 * reverses those steps. Year 0 means no time. Such a record has the value 0 and converts to a null
 * pointer.
 */
#include "platform/time_record.h"

#include "platform/calendar.h"
#include "platform/os.h"

namespace {

// The range SystemTimeToFileTime accepts, checked here because fields come
// from archive headers and not every system refuses a day such as 02-30.
bool is_convertible(const TimeRecord& r) {
  if (r.year < 1601 || r.year > 30827 || r.month < 1 || r.month > 12) return false;
  return r.day >= 1 && r.day <= days_in_month(r.year, r.month) && r.hour >= 0 && r.hour < 24 && r.minute >= 0 &&
         r.minute < 60 && r.second >= 0 && r.second < 60;
}

}  // namespace

void time_from_filetime(TimeRecord& record, u64 filetime) {
  u64 local;
  os::SystemTime st;
  if (!os::file_time_to_local(filetime, &local) || !os::file_time_to_system_time(local, &st)) {
    // A zero-filled record has year 0, which every other call treats as no time.
    record = TimeRecord{};  // year 0: no time
    return;
  }
  record.year = st.year;
  record.month = st.month;
  record.day = st.day;
  record.hour = st.hour;
  record.minute = st.minute;
  record.second = st.second;
  record.week_day = st.week_day;
  // This is a 0-based day of the year. For March 3, where February has 28 days, it is 2 + 31 + 28
  // = 61.
  record.year_day = st.day - 1;
  for (int m = 1; m < st.month; m++) record.year_day += days_in_month(st.year, m);

  // With milliseconds cleared, whole_seconds is the local time truncated to the second. The
  // difference is the part below one second, in 100 ns units: .1234567 s gives 1234567.
  st.milliseconds = 0;
  u64 whole_seconds;
  record.remainder = os::system_time_to_file_time(st, &whole_seconds) ? i32(local - whole_seconds) : 0;
}

u64 time_to_filetime(const TimeRecord& record) {
  if (!is_convertible(record)) return 0;
  os::SystemTime st{};
  st.year = u16(record.year);
  st.month = u16(record.month);
  st.day = u16(record.day);
  st.hour = u16(record.hour);
  st.minute = u16(record.minute);
  st.second = u16(record.second);
  u64 local, utc;
  if (!os::system_time_to_file_time(st, &local)) return 0;
  // The sub-second part is added back before the local-to-UTC conversion, so a round trip keeps
  // it.
  if (!os::local_to_file_time(local + u64(i64(record.remainder)), &utc)) return 0;
  return utc;
}

const u64* filetime_or_null(const TimeRecord* record, u64& storage) {
  if (!record || !record->year) return nullptr;
  storage = time_to_filetime(*record);
  // A time of 0 signals a failed conversion, so it becomes null as well.
  return storage ? &storage : nullptr;
}

// A record with no time gets 0, which orders it before every real time.
u64 time_value(const TimeRecord& record) { return record.year ? time_to_filetime(record) : 0; }

bool times_equal(const TimeRecord& a, const TimeRecord& b) {
  // week_day and year_day are left out, since only system times fill them.
  return a.year == b.year && a.month == b.month && a.day == b.day && a.hour == b.hour && a.minute == b.minute &&
         a.second == b.second && a.remainder == b.remainder;
}

bool time_is_later(const TimeRecord& a, const TimeRecord& b) { return time_value(a) > time_value(b); }

bool time_is_later_or_equal(const TimeRecord& a, const TimeRecord& b) {
  // The fields are compared, not values, so two identical unconvertible records, both valued 0,
  // still count as equal.
  return time_is_later(a, b) || times_equal(a, b);
}

u32 time_to_dos(const TimeRecord& record) {
  // DOS layout: seconds/2 in bits 0-4, minute in 5-10, hour in 11-15, day in 16-20, month in
  // 21-24, and year-1980 from bit 25. For example, 2000-01-01 00:00:00 packs to 20<<25 | 1<<21 |
  // 1<<16.
  return u32(record.second / 2) | u32(record.minute) << 5 | u32(record.hour) << 11 | u32(record.day) << 16 |
         u32(record.month) << 21 | u32(record.year - 1980) << 25;
}

void time_from_dos(TimeRecord& record, u32 dos) {
  // Seconds come back in 2-second steps, so an odd second is lost. week_day and year_day stay
  // untouched.
  record.second = i32(dos & 0x1F) * 2;
  record.minute = i32(dos >> 5 & 0x3F);
  record.hour = i32(dos >> 11 & 0x1F);
  record.day = i32(dos >> 16 & 0x1F);
  record.month = i32(dos >> 21 & 0x0F);
  record.year = i32(dos >> 25) + 1980;
  record.remainder = 0;
}
