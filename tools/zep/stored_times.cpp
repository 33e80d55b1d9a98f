/*
 * Turns --mtime or SOURCE_DATE_EPOCH into a StoredTimes policy and applies it to an entry's times.
 * stored_times_from reads seconds or a UTC date and converts them to FILETIME ticks. It picks SET
 * for --mtime and CLAMP for the environment, and otherwise leaves AS_FOUND. apply_stored_times
 * then overwrites or lowers the modified, created and accessed times.
 */
#include "stored_times.h"

#include <cstdio>
#include <cstdlib>

#include "platform/calendar.h"

namespace {

constexpr uint64_t UNIX_EPOCH_FILETIME = 116444736000000000ull;
constexpr uint64_t TICKS_PER_SECOND = 10000000;
// FILETIME reaches far beyond this; the bound keeps the arithmetic in range.
constexpr uint64_t LATEST_SECONDS = 253402300799ull;  // 9999-12-31 23:59:59

bool seconds_since_1970(const std::string& text, uint64_t& out) {
  // Twelve digits keep the value below 10^12, so strtoull cannot overflow before the range test.
  if (text.empty() || text.size() > 12 || text.find_first_not_of("0123456789") != std::string::npos) return false;
  out = std::strtoull(text.c_str(), nullptr, 10);
  return out <= LATEST_SECONDS;
}

bool utc_date(const std::string& text, uint64_t& out) {
  int year, month, day, hour = 0, minute = 0, second = 0;
  char separator = 'T';
  int n = 0;
  // %n records how far the match got: "2024-05-31" ends with 3 fields and n at 10, while
  // "2024-05-31T12" gets 5 fields but n stays at 10, short of its 13 characters, and is refused.
  int fields = std::sscanf(text.c_str(), "%4d-%2d-%2d%n%c%2d:%2d%n:%2d%n", &year, &month, &day, &n, &separator, &hour,
                           &minute, &n, &second, &n);
  if (fields < 3 || size_t(n) != text.size() || (fields > 3 && separator != 'T' && separator != ' ')) return false;
  if (year < 1970 || month < 1 || month > 12 || day < 1 || day > days_in_month(year, month) || hour > 23 ||
      minute > 59 || second > 59)
    return false;
  // The day count times 86400 plus the seconds of the day; the bounds above keep the int sum of
  // the time below 86400.
  out = uint64_t(days_from_civil(year, unsigned(month), unsigned(day))) * 86400 +
        uint64_t(hour * 3600 + minute * 60 + second);
  return true;
}

}  // namespace

bool stored_times_from(const std::string& mtime, StoredTimes& out, std::string& error) {
  uint64_t seconds = 0;
  if (!mtime.empty()) {
    // The @ is dropped for the digits test only; the date parse gets the text as given.
    std::string digits = mtime[0] == '@' ? mtime.substr(1) : mtime;
    if (!seconds_since_1970(digits, seconds) && !utc_date(mtime, seconds)) {
      error = "--mtime takes seconds since 1970 or a UTC date as 2024-05-31 or 2024-05-31T12:00:00";
      return false;
    }
    out.mode = StoredTimes::SET;
  } else if (const char* epoch = std::getenv("SOURCE_DATE_EPOCH"); epoch && *epoch) {
    if (!seconds_since_1970(epoch, seconds)) {
      error = "SOURCE_DATE_EPOCH must be a number of seconds since 1970";
      return false;
    }
    out.mode = StoredTimes::CLAMP;
  }
  // One second is 10^7 ticks, so 1 becomes 116444736000000000 + 10000000; with neither source the
  // value is set but AS_FOUND makes it unused.
  out.filetime = UNIX_EPOCH_FILETIME + seconds * TICKS_PER_SECOND;
  return true;
}

void apply_stored_times(const StoredTimes& policy, pack::FileTimes& times) {
  for (uint64_t* t : {&times.modified, &times.created, &times.accessed}) {
    // CLAMP only lowers times past the bound; earlier ones stay.
    if (policy.mode == StoredTimes::SET || (policy.mode == StoredTimes::CLAMP && *t > policy.filetime))
      *t = policy.filetime;
  }
}
