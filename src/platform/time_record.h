// Dates and times in local time, with conversions to DOS and system time values.
#pragma once

#include "platform/base.h"

struct TimeRecord {
  i32 year;  // 0: no time
  i32 month, day, hour, minute, second;
  i32 remainder;  // below one second, in units of 100 ns
  i32 week_day;   // 0 = Sunday; filled from system times only
  i32 year_day;   // 0-based; filled from system times only
};

// FILETIME values: 100 ns units since 1601-01-01 UTC.
void time_from_filetime(TimeRecord& record, u64 filetime);
// 0 when the record cannot be converted (a field out of range, such as second 60).
u64 time_to_filetime(const TimeRecord& record);
// The UTC time of a record for SetFileTime, kept in storage; null for an
// absent record, one with year 0, or one that cannot be converted.
const u64* filetime_or_null(const TimeRecord* record, u64& storage);
u64 time_value(const TimeRecord& record);
bool times_equal(const TimeRecord& a, const TimeRecord& b);
bool time_is_later(const TimeRecord& a, const TimeRecord& b);
bool time_is_later_or_equal(const TimeRecord& a, const TimeRecord& b);
u32 time_to_dos(const TimeRecord& record);
void time_from_dos(TimeRecord& record, u32 dos);
