/*
 * Checks parseDay and formatDay. parseDay reads an exact YYYY-MM-DD text as a UTC date. It returns
 * Unix seconds at the start of that day or, with endOfDay, at its last second. Months and days out
 * of range roll into the neighbouring month or year. formatDay returns the UTC date of a second as
 * that same text.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "core/data/day.h"

namespace lodrin {
namespace {

// Overflowing fields carry over instead of failing. 2024-02-30 becomes 1 March, so it equals the
// 2024-03-01 row. Day 0 of March becomes 29 February, so it equals the leap-day row.
TEST(ParseDay, CalendarArithmeticWithCarry) {
  struct Case {
    const char* text;
    bool endOfDay;
    std::int64_t expected;
  };
  const std::vector<Case> cases = {
      {"2024-03-01", false, 1709251200},
      {"2024-03-31", true, 1711929599},   // 23:59:59
      {"2024-02-29", false, 1709164800},  // leap day
      {"2024-02-30", false, 1709251200},  // carries into March
      {"2023-02-29", false, 1677628800},  // no leap day: 1 March 2023
      {"2023-12-32", false, 1704067200},  // carries into the next year
      {"2024-13-01", false, 1735689600},  // month 13 is January of the next year
      {"2024-00-10", false, 1702166400},  // month 0 is December of the previous year
      {"2024-03-00", false, 1709164800},  // day 0 is the previous month's last day
      {"1970-01-01", false, 0},
      {"1969-12-31", true, -1},
  };
  for (const auto& c : cases) EXPECT_EQ(parseDay(c.text, c.endOfDay), c.expected) << c.text;
}

// Each string breaks the four-two-two digit pattern in one way, such as a missing digit, a sign, a
// space or a trailing newline. The refusal must hold with endOfDay either way.
TEST(ParseDay, RejectsAnythingButTheExactPattern) {
  const std::vector<std::string> malformed = {
      "",           "2024-3-01",   "2024-03-1",   "24-03-01",   "2024/03/01",        " 2024-03-01",
      "2024-03-01 ", "2024-03-01T00:00", "20240301", "abcd-ef-gh", "+024-03-01",     "2024-03-1a",
      "2024--03-01", "2024-03-01\n",
  };
  for (const auto& s : malformed) {
    EXPECT_EQ(parseDay(s, false), std::nullopt) << "'" << s << "'";
    EXPECT_EQ(parseDay(s, true), std::nullopt) << "'" << s << "'";
  }
}

TEST(FormatDay, UtcDateOfTheSecond) {
  struct Case {
    std::int64_t seconds;
    const char* expected;
  };
  const std::vector<Case> cases = {
      {0, "1970-01-01"},          {86399, "1970-01-01"},      {-1, "1969-12-31"},
      {951782400, "2000-02-29"},  {1709251200, "2024-03-01"}, {1711929599, "2024-03-31"},
      {4102444800, "2100-01-01"},
  };
  for (const auto& c : cases) EXPECT_EQ(formatDay(c.seconds), c.expected) << c.seconds;
}

TEST(FormatDay, RoundTripsThroughParseDay) {
  // Midnights 13 days apart, from before 1970 to far past 2100, must parse back to the same
  // second.
  for (std::int64_t day = -800; day < 80000; day += 13) {
    const std::string text = formatDay(day * 86400);
    EXPECT_EQ(parseDay(text, false), day * 86400) << text;
  }
}

}  // namespace
}  // namespace lodrin
