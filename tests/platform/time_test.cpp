/*
 * Tests conversions of TimeRecord to and from DOS packed times and FILETIME values, together with
 * leap years, day fields, validation and ordering. local_filetime asks the os layer for the UTC
 * FILETIME of a local wall-clock time. This lets the calendar checks match time_from_filetime's
 * local result in any time zone. Invalid records must convert to 0. filetime_or_null turns that 0,
 * or a null record, into a null pointer.
 */
#include <gtest/gtest.h>

#include "platform/calendar.h"
#include "platform/os.h"
#include "platform/time_record.h"

namespace {

TimeRecord make_time(i32 year, i32 month, i32 day, i32 hour, i32 minute, i32 second, i32 remainder = 0) {
  // Value-initialising sets every other field, such as year_day and week_day, to zero.
  TimeRecord record{};
  record.year = year;
  record.month = month;
  record.day = day;
  record.hour = hour;
  record.minute = minute;
  record.second = second;
  record.remainder = remainder;
  return record;
}

// The UTC FILETIME of a local wall-clock time, whatever the time zone.
u64 local_filetime(u16 year, u16 month, u16 day, u16 hour) {
  // Minute, second and millisecond stay 0 because st is value-initialised.
  os::SystemTime st{};
  st.year = year;
  st.month = month;
  st.day = day;
  st.hour = hour;
  u64 local = 0, utc = 0;
  EXPECT_TRUE(os::system_time_to_file_time(st, &local));
  // The local FILETIME is shifted to UTC, so the later conversion back to local time restores the
  // same wall-clock hour.
  EXPECT_TRUE(os::local_to_file_time(local, &utc));
  return utc;
}

}  // namespace

TEST(DosTime, ConvertsBothWays) {
  TimeRecord record = make_time(1999, 9, 9, 9, 9, 9, 1234);
  // In DOS packing the high 16 bits are the date, so 0x0021 is day 1, month 1, year 1980 + 0, and
  // the zero time is 00:00:00. The record's old remainder of 1234 must be cleared.
  time_from_dos(record, 0x00210000);
  EXPECT_TRUE(times_equal(record, make_time(1980, 1, 1, 0, 0, 0)));
  EXPECT_EQ(time_to_dos(record), 0x00210000u);

  // 2107 is 1980 + 127, the last year the DOS year field holds, and 58 is an even second, so the
  // round trip is exact.
  TimeRecord late = make_time(2107, 12, 31, 23, 59, 58);
  TimeRecord back{};
  time_from_dos(back, time_to_dos(late));
  EXPECT_TRUE(times_equal(back, late));
}

TEST(DosTime, DropsTheOddSecond) {
  // DOS stores seconds halved, so 59 and 58 both pack as 29, while 56 packs as 28.
  EXPECT_EQ(time_to_dos(make_time(2020, 6, 1, 12, 0, 59)), time_to_dos(make_time(2020, 6, 1, 12, 0, 58)));
  EXPECT_NE(time_to_dos(make_time(2020, 6, 1, 12, 0, 58)), time_to_dos(make_time(2020, 6, 1, 12, 0, 56)));
}

TEST(LeapYears, GregorianRule) {
  struct Case {
    i32 year;
    bool leap;
  } cases[] = {{1900, false}, {2000, true}, {2024, true}, {2023, false}, {2100, false}, {1600, true}};
  // Years divisible by 100 are leap years only when they are also divisible by 400.
  for (const Case& c : cases) EXPECT_EQ(is_leap_year(c.year), c.leap) << c.year;
}

TEST(FileTimes, DayOfYearAndWeekDayFromSystemTime) {
  struct Case {
    u16 year, month, day;
    i32 year_day, week_day;
  } cases[] = {
      {2000, 3, 1, 60, 3},     // leap year: Wednesday
      {1900, 3, 1, 59, 4},     // not a leap year: Thursday
      {2023, 1, 1, 0, 0},      // Sunday
      {2024, 12, 31, 365, 2},  // Tuesday
  };
  for (const Case& c : cases) {
    TimeRecord record{};
    time_from_filetime(record, local_filetime(c.year, c.month, c.day, 12));
    EXPECT_EQ(record.year, c.year);
    EXPECT_EQ(record.month, c.month);
    EXPECT_EQ(record.day, c.day);
    EXPECT_EQ(record.hour, 12);
    EXPECT_EQ(record.year_day, c.year_day) << c.year << "-" << c.month << "-" << c.day;
    EXPECT_EQ(record.week_day, c.week_day) << c.year << "-" << c.month << "-" << c.day;
    EXPECT_EQ(record.remainder, 0);
  }
}

TEST(FileTimes, RoundTripKeepsTheFractionOfASecond) {
  const TimeRecord times[] = {
      make_time(2021, 1, 15, 12, 30, 45, 1234567),
      make_time(2021, 7, 15, 8, 0, 0, 9999999),
      make_time(1980, 1, 2, 0, 0, 1, 1),
  };
  for (const TimeRecord& time : times) {
    u64 filetime = time_to_filetime(time);
    ASSERT_NE(filetime, 0u);
    TimeRecord back{};
    time_from_filetime(back, filetime);
    // The fraction of a second in remainder must come back unchanged.
    EXPECT_TRUE(times_equal(back, time)) << time.year << "-" << time.month << " rem " << back.remainder;
    // time_value of the decoded record must give back the same FILETIME.
    EXPECT_EQ(time_value(back), filetime);
  }
}

TEST(FileTimes, InvalidRecordsConvertToZero) {
  const TimeRecord invalid[] = {
      make_time(2020, 1, 1, 0, 0, 60), make_time(2020, 13, 1, 0, 0, 0),    make_time(2021, 2, 29, 0, 0, 0),
      make_time(2020, 4, 31, 0, 0, 0), make_time(2020, 1, 1, 24, 0, 0),    make_time(2020, 0, 1, 0, 0, 0),
      make_time(-5, 1, 1, 0, 0, 0),    make_time(2020, 65537, 1, 0, 0, 0),  // would wrap to month 1
      make_time(1500, 1, 1, 0, 0, 0),
  };
  // Each record has a field out of range, an impossible date such as 29 February 2021 or 31 April,
  // or a year before 1601, where FILETIME starts.
  for (const TimeRecord& time : invalid) EXPECT_EQ(time_to_filetime(time), 0u) << time.year << "-" << time.month;

  // storage starts at 1, so a nonzero value shows whether it was overwritten.
  u64 storage = 1;
  EXPECT_EQ(filetime_or_null(&invalid[0], storage), nullptr);
  TimeRecord empty{};
  // An all-zero record is treated like an invalid one.
  EXPECT_EQ(filetime_or_null(&empty, storage), nullptr);
  EXPECT_EQ(filetime_or_null(nullptr, storage), nullptr);
  TimeRecord valid = make_time(2020, 1, 1, 0, 0, 0);
  ASSERT_EQ(filetime_or_null(&valid, storage), &storage);
  EXPECT_EQ(storage, time_to_filetime(valid));
}

TEST(FileTimes, Ordering) {
  TimeRecord empty{};
  TimeRecord early = make_time(2020, 5, 5, 10, 0, 0);
  TimeRecord later = make_time(2020, 5, 5, 10, 0, 0, 1);
  EXPECT_EQ(time_value(empty), 0u);
  // An empty record has time_value 0, so any valid time is later than it.
  EXPECT_TRUE(time_is_later(early, empty));
  EXPECT_FALSE(time_is_later(empty, early));
  // A remainder of 1 alone is enough to make a time later.
  EXPECT_TRUE(time_is_later(later, early));
  EXPECT_FALSE(time_is_later(early, early));
  EXPECT_TRUE(time_is_later_or_equal(early, early));
  EXPECT_FALSE(time_is_later_or_equal(early, later));
  EXPECT_FALSE(times_equal(early, later));
}
