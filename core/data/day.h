#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace lodrin {

// Seconds of a "YYYY-MM-DD" day at 00:00:00 UTC, or at 23:59:59 with `endOfDay`. The text must
// match the pattern exactly; the fields are not range-checked, so "2024-02-31" is 2 March.
std::optional<std::int64_t> parseDay(std::string_view text, bool endOfDay);

// UTC calendar day number of a Unix time: floor(time / 86400), also for times before 1970.
// Inline: the session indicators and the daily statistics ask it for every bar.
inline std::int64_t utcDay(std::int64_t time) {
  std::int64_t d = time / 86400;
  if (time % 86400 < 0) --d;
  return d;
}

// "YYYY-MM-DD" of the UTC day that contains `seconds`.
std::string formatDay(std::int64_t seconds);

// Days since 1970-01-01 of a proleptic Gregorian date; month and day may lie outside their
// ranges and carry over (month 13 is January of the next year, day 0 the previous month's last).
std::int64_t daysFromCivil(std::int64_t year, std::int64_t month, std::int64_t day);

}  // namespace lodrin
