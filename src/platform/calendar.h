// The Gregorian calendar's rules, once for every caller.
#pragma once

#include "platform/base.h"

constexpr bool is_leap_year(i32 year) { return year % 4 == 0 && (year % 100 != 0 || year % 400 == 0); }

// month is 1 to 12.
constexpr i32 days_in_month(i32 year, i32 month) {
  constexpr i32 days[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return days[month - 1] + (month == 2 && is_leap_year(year));
}

static_assert(days_in_month(2000, 2) == 29 && days_in_month(1900, 2) == 28 && days_in_month(2024, 12) == 31,
              "leap years: every fourth, not centuries, but every fourth century");

// Days since 1970-01-01 of a date of the proleptic Gregorian calendar.
constexpr i64 days_from_civil(i64 y, unsigned m, unsigned d) {
  y -= m <= 2;
  i64 era = (y >= 0 ? y : y - 399) / 400;
  unsigned yoe = unsigned(y - era * 400);
  unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + i64(doe) - 719468;
}

static_assert(days_from_civil(1970, 1, 1) == 0 && days_from_civil(2000, 3, 1) == 11017, "days since 1970");
