/*
 * Checks that formatFixed rounds the exact value the double holds, not its shortest decimal text,
 * half away from zero. So 0.35 and 1.45 round down, while 0.25 and -2.5 round away from zero. A
 * result that rounds to zero prints without a minus sign, and NaN and negative infinity print as
 * words.
 */
#include "core/text/fixed_point.h"

#include <gtest/gtest.h>

#include <limits>
#include <vector>

namespace lodrin {
namespace {

TEST(FormatFixed, RoundsTheExactBinaryValueHalfAwayFromZero) {
  struct Row {
    double value;
    int decimals;
    const char* expected;
  };
  for (const Row& row : std::vector<Row>{
           {0.25, 1, "0.3"},   // exact tie rounds up
           {1.005, 2, "1.00"},  // the double lies below 1.005
           {2.5, 0, "3"},
           {-2.5, 0, "-3"},
           {0.35, 1, "0.3"},
           {1.45, 1, "1.4"},
           {100, 1, "100.0"},
           {0.5, 0, "1"},
           {1.5, 0, "2"},
           {123.456, 2, "123.46"},
           {1e-10, 3, "0.000"},
           {-0.04, 1, "0.0"},  // no "-0.0"
           {-0.4, 0, "0"},
           {-16.37, 0, "-16"},
           {99.95, 1, "100.0"},  // 99.95 is stored above the tie
       }) {
    // Streaming the value names the failing row.
    EXPECT_EQ(formatFixed(row.value, row.decimals), row.expected) << row.value;
  }
}

TEST(FormatFixed, NonFiniteValues) {
  EXPECT_EQ(formatFixed(std::numeric_limits<double>::quiet_NaN(), 1), "NaN");
  EXPECT_EQ(formatFixed(-std::numeric_limits<double>::infinity(), 0), "-Infinity");
}

}  // namespace
}  // namespace lodrin
