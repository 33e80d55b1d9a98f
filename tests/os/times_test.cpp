/*
 * Tests file times, which are 64-bit counts of 100 ns ticks. A time set with set_file_time must be
 * read back through a search record; local-time conversions must round-trip exactly; and
 * conversions to and from SystemTime fields must keep every field and reject impossible dates.
 * SUMMER carries ticks below a millisecond, so their loss in SystemTime can be checked.
 */
#include <gtest/gtest.h>

#include "os_test_helpers.h"
#include "support/temp_dir.h"

namespace {

// 2021-06-15 12:34:56.789 UTC plus 1234 ticks of 100 ns, and 2021-01-01 18:40:00.9999999 UTC.
constexpr u64 SUMMER = 132682340967890000ull + 1234;
constexpr u64 WINTER = 132540000000000000ull + 9999999;

// On a failed search it still returns the zeroed record, after marking the test as failed.
os::FindRecord find_one(const std::string& name) {
  os::FindRecord record{};
  ScopedSearch search(os::find_first(name.c_str(), &record));
  EXPECT_TRUE(search.valid()) << name;
  return record;
}

TEST(OsTimes, SetFileTimeIsReportedBackBySearch) {
  TempDir dir;
  std::string name = dir / "timed.txt";
  {
    ScopedHandle file(create_new(name));
    ASSERT_TRUE(file.valid());
    // The three times are creation, access and write. Creation is left alone, access is set to
    // WINTER and write to SUMMER, as the checks below confirm.
    ASSERT_TRUE(os::set_file_time(file.get(), nullptr, &WINTER, &SUMMER));
  }
  // The handle was closed at the end of the block before the search reads the times back.
  os::FindRecord record = find_one(name);
  EXPECT_EQ(record.write_time, SUMMER);
  EXPECT_EQ(record.access_time, WINTER);

  // A null time leaves that time as it was.
  {
    ScopedHandle file(os::create_file(name.c_str(), os::ACCESS_WRITE, os::SHARE_READ, os::OPEN_ONLY, 0));
    ASSERT_TRUE(file.valid());
    // Only the write time changes; the access time stays WINTER from before.
    ASSERT_TRUE(os::set_file_time(file.get(), nullptr, nullptr, &WINTER));
  }
  record = find_one(name);
  EXPECT_EQ(record.write_time, WINTER);
  EXPECT_EQ(record.access_time, WINTER);
}

TEST(OsTimes, LocalTimeConversionsRoundTrip) {
  for (u64 utc : {SUMMER, WINTER}) {
    u64 local = 0, back = 0;
    ASSERT_TRUE(os::file_time_to_local(utc, &local));
    ASSERT_TRUE(os::local_to_file_time(local, &back));
    // The round trip must be exact, tick for tick.
    EXPECT_EQ(back, utc);
  }
}

TEST(OsTimes, SystemTimeConversionsKeepEveryField) {
  os::SystemTime t{};
  ASSERT_TRUE(os::file_time_to_system_time(SUMMER, &t));
  EXPECT_EQ(t.year, 2021);
  EXPECT_EQ(t.month, 6);
  EXPECT_EQ(t.day, 15);
  EXPECT_EQ(t.week_day, 2);  // a Tuesday
  EXPECT_EQ(t.hour, 12);
  EXPECT_EQ(t.minute, 34);
  EXPECT_EQ(t.second, 56);
  EXPECT_EQ(t.milliseconds, 789);

  u64 back = 0;
  ASSERT_TRUE(os::system_time_to_file_time(t, &back));
  // SystemTime stops at milliseconds, so the 1234 extra ticks (0.1234 ms) are dropped.
  EXPECT_EQ(back, SUMMER - 1234);  // below a millisecond is lost

  // The fields run year, month, week day, day, hour, minute, second, milliseconds. The week day is
  // given as 0 here, yet read back as 2.
  os::SystemTime leap_day{2000, 2, 0, 29, 23, 59, 58, 7};
  ASSERT_TRUE(os::system_time_to_file_time(leap_day, &back));
  os::SystemTime again{};
  ASSERT_TRUE(os::file_time_to_system_time(back, &again));
  EXPECT_EQ(again.year, 2000);
  EXPECT_EQ(again.month, 2);
  EXPECT_EQ(again.day, 29);
  EXPECT_EQ(again.week_day, 2);
  EXPECT_EQ(again.hour, 23);
  EXPECT_EQ(again.minute, 59);
  EXPECT_EQ(again.second, 58);
  EXPECT_EQ(again.milliseconds, 7);

  // 2021 is not a leap year. 2100 is divisible by 100 but not 400, so it is not one either, and
  // February 29 is rejected in both.
  for (u16 common_year : {2021, 2100}) {
    os::SystemTime no_such_day{common_year, 2, 0, 29, 0, 0, 0, 0};
    EXPECT_FALSE(os::system_time_to_file_time(no_such_day, &back)) << common_year;
  }
}

}  // namespace
