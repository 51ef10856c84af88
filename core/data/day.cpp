/*
 * Converts between Unix seconds and proleptic Gregorian dates in UTC: parseDay checks the fixed
 * YYYY-MM-DD shape, turns the fields into a day number with daysFromCivil and scales it to
 * seconds, while formatDay floors seconds to a day number and turns it back into a date with
 * civilFromDays. Both directions floor rather than truncate, so times before 1970 land on the
 * right day.
 */
#include "core/data/day.h"

#include <cstdio>

namespace lodrin {

namespace {

// C++ division truncates toward zero; lowering the quotient when the remainder is non-zero and the
// signs differ floors it, so floorDiv(-1, 86400) is -1, not 0.
std::int64_t floorDiv(std::int64_t a, std::int64_t b) {
  std::int64_t q = a / b;
  if ((a % b != 0) && ((a < 0) != (b < 0))) --q;
  return q;
}

struct Civil {
  std::int64_t year, month, day;
};

// Inverse of daysFromCivil for in-range dates (H. Hinnant's algorithm).
Civil civilFromDays(std::int64_t z) {
  z += 719468;
  // An era is 400 years, which always hold 400 * 365 + 97 = 146097 days.
  const std::int64_t era = floorDiv(z, 146097);
  const std::int64_t doe = z - era * 146097;
  const std::int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const std::int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const std::int64_t mp = (5 * doy + 2) / 153;
  const std::int64_t d = doy - (153 * mp + 2) / 5 + 1;
  const std::int64_t m = mp < 10 ? mp + 3 : mp - 9;
  return {yoe + era * 400 + (m <= 2 ? 1 : 0), m, d};
}

bool isDigit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

std::int64_t daysFromCivil(std::int64_t year, std::int64_t month, std::int64_t day) {
  // Carry an out-of-range month into the year first; the day then carries through plain addition.
  const std::int64_t m0 = month - 1;
  // Example: month 13 gives m0 12, so the year goes up by one and m is 1; month 0 gives m0 -1, so
  // the year goes down by one and m is 12.
  year += floorDiv(m0, 12);
  const std::int64_t m = m0 - floorDiv(m0, 12) * 12 + 1;  // 1 … 12
  // The computation counts years from March, so the leap day falls at a year's end; January and
  // February therefore belong to the previous year.
  const std::int64_t y = m <= 2 ? year - 1 : year;
  const std::int64_t era = floorDiv(y, 400);
  const std::int64_t yoe = y - era * 400;
  const std::int64_t doy = (153 * (m > 2 ? m - 3 : m + 9) + 2) / 5;  // day of year of the month's 1st
  const std::int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + doe - 719468 + (day - 1);
}

std::optional<std::int64_t> parseDay(std::string_view text, bool endOfDay) {
  if (text.size() != 10 || text[4] != '-' || text[7] != '-') return std::nullopt;
  for (std::size_t i : {0, 1, 2, 3, 5, 6, 8, 9})
    if (!isDigit(text[i])) return std::nullopt;
  auto num = [&](std::size_t from, std::size_t len) {
    std::int64_t v = 0;
    for (std::size_t i = from; i < from + len; ++i) v = v * 10 + (text[i] - '0');
    return v;
  };
  const std::int64_t days = daysFromCivil(num(0, 4), num(5, 2), num(8, 2));
  return days * 86400 + (endOfDay ? 86399 : 0);
}

std::string formatDay(std::int64_t seconds) {
  const Civil c = civilFromDays(floorDiv(seconds, 86400));
  char buf[64];
  std::snprintf(buf, sizeof buf, "%04lld-%02lld-%02lld", static_cast<long long>(c.year),
                static_cast<long long>(c.month), static_cast<long long>(c.day));
  return buf;
}

}  // namespace lodrin
