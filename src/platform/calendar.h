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
